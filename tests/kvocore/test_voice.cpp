/*
 * Exercises the voice functions, which answer in two steps: a return code at once, and for
 * accepted requests an event that arrives later. ListenToVoice routes these events into the
 * EventLog, where a test waits for a number of them and then checks them by position. The number
 * counts from the start of the test, so a later wait includes the events already seen. The
 * configured delay of 1 ms keeps the waits short.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kvocore_library.h"

namespace kvotest {
namespace {

constexpr const char* kFast = R"({"delay_ms": 1})";

// Reads in binary mode so that line endings are not translated and two files can be compared byte
// for byte. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LibkvocoreVoice, RecordedMessageTravelsUpAndDownAndIsTranscribed) {
    KvocoreLibrary lib(kFast);
    lib.ListenToVoice();
    const std::string recorded = (lib.Dir() / "mine.voice").string();
    const std::string fetched = (lib.Dir() / "theirs.voice").string();
    KVO(lib, CGameVoiceSetMode, 2);  // translation: the text follows the recording
    ASSERT_EQ(KVO(lib, CGameVoiceStartRecording, recorded.c_str()), KVO_OK);
    ASSERT_EQ(KVO(lib, CGameVoiceStopRecording), KVO_OK);
    ASSERT_EQ(KVO(lib, CGameVoiceUploadRecordedFile, recorded.c_str(), 5000), KVO_OK);
    // Two events are due: the transcript caused by the recording and the result of the upload.
    ASSERT_TRUE(EventLog::WaitFor(2));
    auto events = EventLog::Events();
    EXPECT_EQ(events[0].name, "streamSpeechToText");
    EXPECT_EQ(events[0].text, "hello from the sandbox");
    ASSERT_EQ(events[1].name, "uploadFile");
    EXPECT_EQ(events[1].code, KVO_OK);
    EXPECT_EQ(events[1].text, recorded);
    // The upload hands out an id for the stored message. Download and transcription take this id
    // and not the local path.
    const std::string fileId = events[1].text2;
    ASSERT_FALSE(fileId.empty());

    ASSERT_EQ(KVO(lib, CGameVoiceDownloadRecordedFile, fileId.c_str(), fetched.c_str(), 5000), KVO_OK);
    ASSERT_EQ(KVO(lib, CGameVoiceSpeechToText, fileId.c_str(), 5000, 0), KVO_OK);
    // The two earlier events plus one each for the download and the transcription make four.
    ASSERT_TRUE(EventLog::WaitFor(4));
    events = EventLog::Events();
    EXPECT_EQ(events[2].name, "downloadFile");
    EXPECT_EQ(events[2].code, KVO_OK);
    EXPECT_EQ(ReadFile(fetched), ReadFile(recorded));
    EXPECT_EQ(events[3].name, "speechToText");
    EXPECT_EQ(events[3].text, fileId);
    EXPECT_EQ(events[3].text2, "hello from the sandbox");
}

TEST(LibkvocoreVoice, MicrophoneWorksInsideARoomOnly) {
    KvocoreLibrary lib(kFast);
    lib.ListenToVoice();
    // Refused by the return code alone: no event follows, since the first one in the log is
    // joinRoom.
    EXPECT_EQ(KVO(lib, CGameVoiceOpenMic), KVO_ERR_STATE);
    ASSERT_EQ(KVO(lib, CGameVoiceJoinNationalRoom, "nation-5", 1000), KVO_OK);
    ASSERT_TRUE(EventLog::WaitFor(1));
    EXPECT_EQ(EventLog::Events()[0].name, "joinRoom");
    EXPECT_EQ(EventLog::Events()[0].number, 1);  // the configured member id

    EXPECT_EQ(KVO(lib, CGameVoiceOpenMic), KVO_OK);
    EXPECT_EQ(KVO(lib, CGameVoiceGetMicLevel, 0), 50);
    // Both quits are answered by an event, the first with success and the second with an error.
    // With the join and the microphone's status update that makes the four events awaited below.
    KVO(lib, CGameVoiceQuitRoom, "nation-5", 1000);
    KVO(lib, CGameVoiceQuitRoom, "nation-5", 1000);
    ASSERT_TRUE(EventLog::WaitFor(4));
    const auto events = EventLog::Events();
    EXPECT_EQ(events[1].name, "statusUpdate");
    EXPECT_EQ(events[2].name, "quitRoom");
    EXPECT_EQ(events[2].code, KVO_OK);
    EXPECT_EQ(events[3].code, KVO_ERR_NOT_FOUND);  // already out
    EXPECT_EQ(KVO(lib, CGameVoiceGetMicLevel, 0), 0);
}

TEST(LibkvocoreVoice, BadArgumentsAndMissingFilesAnswerAtOnce) {
    KvocoreLibrary lib(kFast);
    const std::string missing = (lib.Dir() / "none.voice").string();
    // These checks need no listener because the return code already carries the answer.
    EXPECT_EQ(KVO(lib, CGameVoiceStopRecording), KVO_ERR_STATE);
    EXPECT_EQ(KVO(lib, CGameVoiceStartRecording, nullptr), KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KVO(lib, CGameVoiceJoinTeamRoom, "", 1000), KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KVO(lib, CGameVoiceUploadRecordedFile, missing.c_str(), 1000), KVO_ERR_FILE);
    EXPECT_EQ(KVO(lib, CGameVoicePlayRecordedFile, missing.c_str()), KVO_ERR_FILE);
    EXPECT_EQ(KVO(lib, CGameVoiceSetSpeakerVolume, -1), KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KVO(lib, CGameVoiceIsCompleteSuccess, KVO_OK), 1);
    EXPECT_EQ(KVO(lib, CGameVoiceIsCompleteSuccess, KVO_ERR_FILE), 0);
}

TEST(LibkvocoreVoice, StoppedPlaybackStaysSilent) {
    KvocoreLibrary lib(kFast);
    lib.ListenToVoice();
    const std::string path = (lib.Dir() / "clip.voice").string();
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before playback asks for it.
    std::ofstream(path) << "clip";
    ASSERT_EQ(KVO(lib, CGameVoicePlayRecordedFile, path.c_str()), KVO_OK);
    ASSERT_EQ(KVO(lib, CGameVoiceStopPlayFile), KVO_OK);
    ASSERT_EQ(KVO(lib, CGameVoicePlayRecordedFile, path.c_str()), KVO_OK);
    KVO(lib, CGameVoiceApplyMessageKey, 1000);  // answers after the playbacks: a fence
    // Two playbacks were started and one was stopped, so one playback event and the fence remain.
    // Had the stopped playback reported as well, the second event would be another
    // playRecordedFile instead of applyMessageKey.
    ASSERT_TRUE(EventLog::WaitFor(2));
    const auto events = EventLog::Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "playRecordedFile");
    EXPECT_EQ(events[1].name, "applyMessageKey");
}

}  // namespace
}  // namespace kvotest
