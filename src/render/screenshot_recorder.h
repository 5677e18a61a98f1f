#pragma once
// Writes what the screen shows into a folder as PNG files named "NNNN-<top window name>.png" (NNNN counts
// from 0001): at the end of each frame in which the visible UI changed (at most one picture per frame),
// and, when `everyFrames` is above 0, every that many frames as well. A change is a change of the
// visible tree's dump (objects, geometry, texts, values, pages), of the textures it shows, or of the
// cameras and renderers that draw the scene (one appearing or going; their movement alone is no change).
#include <string>
#include <vector>

#include "engine/component.h"

namespace render {

class ScreenshotRecorder : public engine::Component {
  public:
    void Configure(std::string folder, int everyFrames);
    void LateUpdate() override;

    // The file name a picture gets: the number and the top window's name made safe for a file name.
    static std::string FileName(int number, const std::string& windowName);

  private:
    std::string m_folder;
    int m_everyFrames = 0;
    int m_frames = 0;
    int m_count = 0;
    std::vector<std::string> m_lastTree;
    std::vector<const void*> m_lastTextures;
    std::vector<const void*> m_lastScene;
    bool m_failed = false;
};

}  // namespace render
