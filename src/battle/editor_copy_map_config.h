#pragma once
// EditorCopyMapConfig: the settings of copying a map in the map editing scenes (no behaviour); the
// fields keep the names the editing scenes set them by.
#include <string>

#include "engine/component.h"

namespace host {

class EditorCopyMapConfig : public engine::Component {
  public:
    std::string 场景名称 = "SceneName";
    float 单元格宽度 = 26.0f;
    int 地图格子行数 = 4;
    int 地图格子列数 = 7;
    std::string 纹理贴图的名称 = "bg";
    int 地下城层数 = 0;
};

}  // namespace host
