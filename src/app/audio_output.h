#pragma once
// Where the host's sound goes, from the command line: the default device (the null output when there is
// none), or with --audio-out the mix written into a WAV file in step with the engine's clock; --mute
// silences either.
#include <string>

namespace app {

// Opens the sound package's output and its frame step in the current engine, before the first frame, so a
// WAV file starts with the run. False (with a message on stderr) when the output cannot open.
bool StartAudio(const char* program, const std::string& audioOut, bool mute);
// Closes the output; false (with a message on stderr) when the WAV file could not be written.
bool CloseAudio(const char* program);

}  // namespace app
