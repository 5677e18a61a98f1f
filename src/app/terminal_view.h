#pragma once
// The terminal front-end of `gamehost run` and the demo: at the end of each frame it reads what the UI
// shows and prints what a player would see. New visible texts are printed as they appear; the content
// download shows as one progress line (rewritten with \r on a terminal, plain lines otherwise). It answers
// the size prompt of the update loading window, follows the update's state (a retry offered is a failed
// update), tells whether the update went through to the login screen, and writes all of it as the run's
// events when asked.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_line.h"
#include "app/run_events.h"
#include "engine/component.h"

namespace Strata {
class DownloadVersions;
}
namespace ui {
class UIComponent;
}

namespace app {

struct VisibleText;

class TerminalView : public engine::Component {
  public:
    struct Settings {
        PromptAnswer answer = PromptAnswer::Ask;
        bool canAsk = false;       // stdin is a terminal: the player can answer
        bool interactive = false;  // stdout is a terminal: the progress line is rewritten in place
        std::function<void()> onLoginReached;  // called once, in the frame the login screen was opened
        bool show = true;                      // print on stdout; false: events and given answers only
        bool playerInWindow = false;  // a window takes the player's clicks: Ask leaves the prompt to them
        RunEvents* events = nullptr;  // where the run's events go; null: nowhere
        // Called each time the update offers a retry (a failed update), with the message it shows.
        std::function<void(const std::string& message)> onUpdateFailed;
    };
    void Configure(Settings settings) { m_settings = std::move(settings); }

    // At the end of the frame, so what the frame's routines did (the update flow's steps, the scripts'
    // start) shows in the same frame.
    void LateUpdate() override;

    // The update window showed and went away: the scripts have the login screen.
    bool loginReached() const { return m_loginReached; }
    // The size prompt was answered with cancel.
    bool cancelled() const { return m_cancelled; }
    // The content version when the update window first showed ("" when it never did).
    const std::string& versionBefore() const { return m_versionBefore; }

  private:
    void PrintTextChanges(const std::vector<VisibleText>& texts);
    void ShowProgress();
    void EndProgress();
    void AnswerPrompt(ui::UIComponent& window);
    bool AskPlayer();
    void CheckLoginReached(bool updateWindowShown);
    void ReportWindows(const ui::UIComponent& root);
    void TrackUpdateState(const ui::UIComponent& root, const ui::UIComponent* update);
    void Event(const std::string& event, const nlohmann::ordered_json& fields);

    Settings m_settings;
    std::vector<VisibleText> m_texts;
    std::shared_ptr<Strata::DownloadVersions> m_download;  // the content download being shown
    int m_lastPercent = -1;
    int m_reportedPercent = -1;  // of the last progress event
    std::string m_lastLine;
    std::chrono::steady_clock::time_point m_downloadStart;  // when the shown download first showed
    bool m_promptOpen = false;
    bool m_cancelled = false;
    bool m_sawUpdateWindow = false;
    bool m_loginReached = false;
    std::string m_versionBefore;
    std::vector<std::string> m_windows;  // the names of the windows shown at the last frame
    std::string m_updateState;
};

// One text a player sees: a text field's text or a button's title, with the name of its object.
struct VisibleText {
    std::string object;
    std::string text;
    bool operator==(const VisibleText&) const = default;
};

// The texts of a tree dump, in tree order, with the dump's quoting undone.
std::vector<VisibleText> VisibleTexts(const std::vector<std::string>& dump);

// "[#####.....]  45%  1.2 MB / 2.6 MB  300 KB/s"
std::string ProgressLine(std::uint64_t done, std::uint64_t total, std::int64_t bandwidth);

}  // namespace app
