#pragma once
// Log utility of the game-server glue: messages below the threshold are written to the engine log with a
// time-stamp head. Info is never written; debug when debugLevel <= 0, warnings <= 2, errors <= 3.
#include <string_view>

namespace Zivu {

class Dbg {
  public:
    static inline int debugLevel = 0;
    static void Info(std::string_view message);
    static void Debug(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
};

}  // namespace Zivu
