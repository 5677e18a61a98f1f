#include "app/terminal_view.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "assets/download.h"
#include "assets/download_versions.h"
#include "assets/operation.h"
#include "assets/utility.h"
#include "startup/start_up_wnd_manager.h"
#include "startup/strata_info.h"
#include "ui/button.h"
#include "ui/controller.h"
#include "ui/text_field.h"
#include "ui/tree_dump.h"
#include "ui/ui_root.h"
#include "ui/window.h"

namespace app {
namespace {

constexpr const char* kProgressText = "title_Value";
constexpr int kBarWidth = 24;

// Reads the quoted text that starts at `pos` (at the opening quote) and undoes the dump's escapes.
std::string Unquote(const std::string& line, size_t pos) {
    std::string out;
    for (size_t i = pos + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            out += line[i] == 'n' ? '\n' : line[i];
        } else {
            out += line[i];
        }
    }
    return out;
}

// The object's name: the first quoted text of the line, after the type name.
std::string ObjectName(const std::string& line) {
    const size_t quote = line.find('"');
    return quote == std::string::npos ? std::string() : Unquote(line, quote);
}

// The visible component named `name` anywhere below `top`, or null. A window takes the name of its
// content; the content is what holds the controllers and buttons.
ui::UIComponent* FindShown(const ui::UIComponent& top, const std::string& name) {
    for (const auto& child : top.children()) {
        auto* component = dynamic_cast<ui::UIComponent*>(child.get());
        if (!component || !component->isVisibleOnScreen()) continue;
        if (component->name() == name) {
            auto* window = dynamic_cast<ui::Window*>(component);
            return window && window->contentPane() ? window->contentPane() : component;
        }
        if (ui::UIComponent* found = FindShown(*component, name)) return found;
    }
    return nullptr;
}

int SelectedPage(const ui::UIComponent& component, const char* controller) {
    const ui::Controller* c = component.GetController(controller);
    return c ? c->selectedIndex() : -1;
}

ui::Button* ShownButton(const ui::UIComponent& window, const char* name) {
    auto* button = window.GetChild<ui::Button>(name);
    return button && button->isVisibleOnScreen() ? button : nullptr;
}

// The message of a tip page or window.
std::string TipText(const ui::UIComponent& pane) {
    const auto* text = pane.GetChild<ui::TextField>("Txt_Tip");
    return text ? text->text() : std::string();
}

// A window is named after its content when it has no name of its own.
std::string WindowName(const ui::UIObject& object) {
    if (!object.name().empty()) return object.name();
    const auto* window = dynamic_cast<const ui::Window*>(&object);
    return window && window->contentPane() ? window->contentPane()->name() : std::string();
}

nlohmann::ordered_json TextsJson(const std::vector<VisibleText>& texts) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const VisibleText& t : texts) out.push_back({{"object", t.object}, {"text", t.text}});
    return out;
}

}  // namespace

std::vector<VisibleText> VisibleTexts(const std::vector<std::string>& dump) {
    std::vector<VisibleText> out;
    for (const std::string& line : dump) {
        for (const char* key : {" text=\"", " title=\""}) {
            const size_t at = line.find(key);
            if (at == std::string::npos) continue;
            std::string text = Unquote(line, at + std::char_traits<char>::length(key) - 1);
            if (text.empty() || (!out.empty() && out.back().text == text)) continue;
            out.push_back({ObjectName(line), std::move(text)});
        }
    }
    return out;
}

std::string ProgressLine(std::uint64_t done, std::uint64_t total, std::int64_t bandwidth) {
    const int percent = total ? static_cast<int>(done * 100 / total) : 100;
    const int filled = percent * kBarWidth / 100;
    char head[64];
    std::snprintf(head, sizeof head, "] %3d%%  ", percent);
    return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + head +
           Strata::Utility::FormatBytes(done) + " / " + Strata::Utility::FormatBytes(total) + "  " +
           Strata::Utility::FormatBytes(bandwidth > 0 ? static_cast<std::uint64_t>(bandwidth) : 0) + "/s";
}

void TerminalView::LateUpdate() {
    ui::UIRoot& root = ui::UIRoot::Instance();
    ShowProgress();
    std::vector<VisibleText> texts = VisibleTexts(ui::DumpTree(root));
    if (texts != m_texts) PrintTextChanges(texts);
    m_texts = std::move(texts);

    ui::UIComponent* update = FindShown(root, host::StartUpWndManager::kUpdateLoadingComponent);
    if (update && !m_sawUpdateWindow) {
        m_sawUpdateWindow = true;
        m_versionBefore = host::StrataInfo::GetVersion();
    }
    if (update) AnswerPrompt(*update);
    CheckLoginReached(update != nullptr);
    if (m_settings.events) ReportWindows(root);
    TrackUpdateState(root, update);
}

void TerminalView::Event(const std::string& event, const nlohmann::ordered_json& fields) {
    if (m_settings.events) m_settings.events->Write(event, fields);
}

void TerminalView::ReportWindows(const ui::UIComponent& root) {
    std::vector<std::string> shown;
    for (const auto& child : root.children()) {
        auto* component = dynamic_cast<ui::UIComponent*>(child.get());
        if (!component || !component->isVisibleOnScreen()) continue;
        std::string name = WindowName(*component);
        if (std::find(m_windows.begin(), m_windows.end(), name) == m_windows.end())
            Event("window", {{"name", name}, {"texts", TextsJson(VisibleTexts(ui::DumpTree(*component)))}});
        shown.push_back(std::move(name));
    }
    m_windows = std::move(shown);
}

// The update flow's state as its windows show it: a tip page with one (retry) button, or the tip
// window, is a failure; the tip page with confirm and cancel is the size prompt.
void TerminalView::TrackUpdateState(const ui::UIComponent& root, const ui::UIComponent* update) {
    std::string state, message;
    if (const ui::UIComponent* tip = FindShown(root, host::StartUpWndManager::kTipComponent)) {
        state = "failed";
        message = TipText(*tip);
    } else if (update && SelectedPage(*update, "Ctrl_Tip") == 1) {
        state = SelectedPage(*update, "Ctrl_BtnType") == 1 ? "prompt" : "failed";
        message = TipText(*update);
    } else if (update) {
        state = m_download ? "downloading" : "checking";
    } else if (m_loginReached) {
        state = "done";
    }
    if (state == m_updateState) return;
    m_updateState = state;
    if (state.empty()) return;
    nlohmann::ordered_json fields = {{"state", state}};
    if (!message.empty()) fields["message"] = message;
    Event("update", fields);
    if (state == "failed" && m_settings.onUpdateFailed) m_settings.onUpdateFailed(message);
}

void TerminalView::PrintTextChanges(const std::vector<VisibleText>& texts) {
    bool printed = false;
    for (const VisibleText& t : texts) {
        if (m_download && t.object == kProgressText) continue;
        if (std::find(m_texts.begin(), m_texts.end(), t) != m_texts.end()) continue;
        Event("text", {{"object", t.object}, {"text", t.text}});
        if (!m_settings.show) continue;
        if (!printed && m_download && m_settings.interactive) std::fputc('\n', stdout);
        printed = true;
        std::string text = t.text;
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3))
            text.replace(at, 1, "\n  ");
        std::printf("  %s\n", text.c_str());
    }
    if (printed) {  // show the bar again below the new texts
        m_lastPercent = -1;
        m_lastLine.clear();
    }
    std::fflush(stdout);
}

// The content download is the asset system's DownloadVersions operation: its totals are those of the
// whole list of files, which it fetches one after another.
void TerminalView::ShowProgress() {
    std::shared_ptr<Strata::DownloadVersions> running;
    for (const auto& operation : Strata::Operation::Processing())
        if (auto download = std::dynamic_pointer_cast<Strata::DownloadVersions>(operation))
            running = download;
    if (!running || running->totalSize == 0) {
        if (m_download) EndProgress();
        return;
    }
    if (m_download != running) m_downloadStart = std::chrono::steady_clock::now();
    m_download = running;
    const int percent = static_cast<int>(running->downloadedBytes * 100 / running->totalSize);
    const std::string line =
        ProgressLine(running->downloadedBytes, running->totalSize, Strata::Download::TotalBandwidth());
    if (percent != m_reportedPercent)
        Event("progress",
              {{"done", running->downloadedBytes}, {"total", running->totalSize}, {"percent", percent}});
    m_reportedPercent = percent;
    if (m_settings.show && m_settings.interactive) {
        if (line != m_lastLine) std::printf("\r  %s   ", line.c_str());
    } else if (m_settings.show && (m_lastPercent < 0 || percent / 10 != m_lastPercent / 10)) {
        std::printf("  %s\n", line.c_str());
    }
    m_lastPercent = percent;
    m_lastLine = line;
    std::fflush(stdout);
}

// The last line shows the average speed of the whole download: the engine's figure counts only the bytes of
// the current second, which is 0 once everything has arrived.
void TerminalView::EndProgress() {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_downloadStart).count();
    const auto average = static_cast<std::int64_t>(static_cast<double>(m_download->downloadedBytes) /
                                                   std::max(seconds, 0.001));
    const std::string line = ProgressLine(m_download->downloadedBytes, m_download->totalSize, average);
    const std::uint64_t total = m_download->totalSize;
    Event("progress", {{"done", m_download->downloadedBytes},
                       {"total", total},
                       {"percent", total ? static_cast<int>(m_download->downloadedBytes * 100 / total) : 100},
                       {"bytesPerSecond", average}});
    if (m_settings.show) std::printf(m_settings.interactive ? "\r  %s   \n" : "  %s\n", line.c_str());
    std::fflush(stdout);
    m_download.reset();
    m_lastPercent = -1;
    m_reportedPercent = -1;
    m_lastLine.clear();
}

// The size prompt is the tip page of the update loading window with a confirm and a cancel button.
void TerminalView::AnswerPrompt(ui::UIComponent& window) {
    const bool open = SelectedPage(window, "Ctrl_Tip") == 1 && SelectedPage(window, "Ctrl_BtnType") == 1;
    const bool wasOpen = m_promptOpen;
    m_promptOpen = open;
    if (!open || wasOpen) return;
    ui::Button* sure = ShownButton(window, "Btn_Sure1");
    if (!sure) sure = ShownButton(window, "Btn_Sure");
    ui::Button* cancel = ShownButton(window, "Btn_Cancel");
    if (!sure || !cancel) return;
    // Unseen, or with a window, the prompt is left to the player unless an answer was given.
    if ((!m_settings.show || m_settings.playerInWindow) && m_settings.answer == PromptAnswer::Ask) return;
    bool yes = m_settings.answer == PromptAnswer::Yes;
    if (m_settings.answer == PromptAnswer::Ask) {
        yes = m_settings.canAsk && AskPlayer();
        if (!m_settings.canAsk) std::printf("  (no terminal to answer: cancel)\n");
    } else if (m_settings.show) {
        std::printf("  > %s\n", yes ? sure->title().c_str() : cancel->title().c_str());
    }
    std::fflush(stdout);
    Event("answer", {{"answer", yes ? "yes" : "no"}});
    m_cancelled = !yes;
    (yes ? sure : cancel)->Click();
}

bool TerminalView::AskPlayer() {
    for (;;) {
        std::printf("  [y/n] ");
        std::fflush(stdout);
        std::string answer;
        if (!std::getline(std::cin, answer)) return false;
        if (answer == "y" || answer == "Y" || answer == "yes") return true;
        if (answer == "n" || answer == "N" || answer == "no") return false;
    }
}

// After the update window went away the scripts open the login screen.
void TerminalView::CheckLoginReached(bool updateWindowShown) {
    if (m_loginReached || !m_sawUpdateWindow || updateWindowShown) return;
    m_loginReached = true;
    if (m_settings.onLoginReached) m_settings.onLoginReached();
}

}  // namespace app
