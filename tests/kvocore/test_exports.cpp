/*
 * Holds the library's exported names to one fixed list, from both sides. Looking up each name
 * shows that nothing is missing, and reading the ELF file shows that nothing is there beyond the
 * list, which dlsym cannot tell because it only answers for names it is given. Both tests share
 * kEntryPoints, so a change to the exports needs the same change there, letter for letter,
 * including the unusual spellings. A last test calls into a C source file that includes the public
 * header.
 */
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "kvocore_library.h"

// The function is compiled as C, so without this linkage the linker would look for a C++-mangled
// name.
extern "C" int KvocoreHeaderIsC(void);

namespace kvotest {
namespace {

// Every entry point that the SDK bridge binds by name.
constexpr const char* kEntryPoints[] = {
    // account
    "CAccountInit", "CAccountSetCallback", "CAccountPrepare", "CAccountClean", "CAccountIsDefault",
    "CAccountHasUserCenter", "CAccountGotoUserCenter", "CAccountHasServiceCenter",
    "CAccountGotoServiceCenter", "CAccountGetName", "CAccountGetId", "CAccountGetSessionId",
    "CAccountGetGender", "CAccountGetLocale", "CAccountGetEmail", "CAccountGetProfileImage",
    "CAccountGetChannelId", "CAccountGetChannelName", "CAccountGetAppId", "CAccountGetAppKey",
    "CAccountLogin", "CAccountLogout", "CAccountSwtichAccount", "CAccountGotoBBS", "CAccountGotoComment",
    "CAccountGotoEnterAPPCetner", "CAccountShowToolbar", "CAccountShowToolbarWithPlace",
    "CAccountShowDealView", "CAccountBindingAccount", "CAccountGetOtherInfo", "CAccountSetOtherInfo",
    "CAccountCallFuntionBegin", "CAccountAddFunctionParam", "CAccountCallFunction", "CAccountCallFunctionEnd",
    "CAccountSetSyncParam", "CAccountGetSyncParam", "CAccountGetAllSyncParam", "CAccountCleanSyncParam",
    "CAccountHasExitWindow", "CAccountUseSDKExitWindow",
    // purchase
    "CPurchaseInit", "CPurchaseSetCallback", "CPurchasePrepare", "CPurchaseIsDefault",
    "CPurchaseStartPurchase", "CPurchaseSetDefaultPurchaseSDKByClassName", "CPurchaseGetOtherInfo",
    "CPurchaseSetOtherInfo", "CPurchaseCallFuntionBegin", "CPurchaseAddFunctionParam",
    "CPurchaseCallFunction", "CPurchaseCallFunctionEnd", "CPurchaseSetSyncParam", "CPurchaseGetSyncParam",
    "CPurchaseCleanSyncParam", "CPurchaseRequestLocalPrice",
    // device
    "CDeviceHasNotchInScreen", "CDeviceGetNotchWidth", "CDeviceGetNotchHeight", "CDeviceGetAppVersion",
    "CDeviceGetAppBuild", "CDeviceGetObbPath", "CDeviceGetAndroidId",
    // analytics
    "CGameAnalysisPrepare", "CGameAnalysisGetOtherInfo", "CGameAnalysisSetOtherInfo", "CGameAnalysisCommit",
    // push
    "CPushPrepare", "CPushSetOtherInfo", "CPushCallFuntionBegin", "CPushAddFunctionParam",
    "CPushCallFunction", "CPushCallFunctionEnd", "CPushCancelPush", "CPushLocalPush",
    // share
    "CSharePrepare", "CShareShareText", "CShareShareImage", "CShareShareMusicURL", "CShareShareVideoURL",
    "CShareShareLinkURL",
    // crash reports
    "CBugReportPrepare", "CBugReportSetUserIdentifier", "CBugReportSetUserValue", "CBugReportSetTag",
    "CBugReportReportExceptionWithCategory",
    // voice
    "CGameVoiceInit", "CGameVoiceSetCallback", "CGameVoiceSetOpenId", "CGameVoicePrepare",
    "CGameVoiceApplyMessageKey", "CGameVoiceIsDefault", "CGameVoiceIsCompleteSuccess",
    "CGameVoiceIsVoiceSuccess", "CGameVoiceSetMaxMessageLength", "CGameVoiceStartRecording",
    "CGameVoiceStopRecording", "CGameVoiceUploadRecordedFile", "CGameVoiceDownloadRecordedFile",
    "CGameVoicePlayRecordedFile", "CGameVoiceStopPlayFile", "CGameVoiceSpeechToText",
    "CGameVoiceJoinTeamRoom", "CGameVoiceJoinNationalRoom", "CGameVoiceJoinFMRoom", "CGameVoiceQuitRoom",
    "CGameVoiceSetMode", "CGameVoiceGetMicLevel", "CGameVoiceGetSpeakerLevel", "CGameVoiceSetSpeakerVolume",
    "CGameVoiceTestMic", "CGameVoiceOpenMic", "CGameVoiceCloseMic", "CGameVoiceOpenSpeaker",
    "CGameVoiceCloseSpeaker",
    // dictionaries
    "CDictionayAllKeys", "CDictionayHasNext", "CDictionayNextKey", "CDictionayNextStringValue",
    "Safe2String"};

TEST(LibkvocoreExports, EveryEntryPointIsExportedByItsExactName) {
    KvocoreLibrary lib;
    // EXPECT instead of ASSERT lets one run list every missing name.
    for (const char* name : kEntryPoints) EXPECT_NE(lib.Symbol(name), nullptr) << name;
}

// The names a 64-bit ELF shared object defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const char* path) {
    // The whole file is held in memory so that offsets from its headers can be used as plain
    // indexes. `path` must name a readable 64-bit ELF file in the host's byte order that still has
    // its section headers.
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    // Copying into a real struct avoids reading through a cast pointer that may be misaligned in a
    // char buffer.
    std::memcpy(&header, file.data(), sizeof header);
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    // The section header table is an array of e_shnum entries that starts e_shoff bytes into the
    // file.
    std::memcpy(sections.data(), file.data() + header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr));
    std::set<std::string> names;
    for (const Elf64_Shdr& section : sections) {
        // Only the dynamic table matters: it is the one the loader uses, and it remains when the
        // file is stripped of its ordinary symbols.
        if (section.sh_type != SHT_DYNSYM) continue;
        // For a symbol table, sh_link is the index of the section that holds its names.
        const char* strings = file.data() + sections[section.sh_link].sh_offset;
        // An Elf64_Sym takes 24 bytes, so a section of 240 bytes holds 10 entries.
        for (std::size_t i = 0; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, file.data() + section.sh_offset + i * sizeof symbol, sizeof symbol);
            // Undefined entries are imports, such as functions taken from libc, and are not
            // exports of this library. A name offset of 0 means the symbol has no name. Otherwise
            // st_name is a byte offset to a NUL-terminated string, which the set copies.
            if (symbol.st_shndx != SHN_UNDEF && symbol.st_name != 0) names.insert(strings + symbol.st_name);
        }
    }
    return names;
}

TEST(LibkvocoreExports, NothingElseIsExported) {
    const std::set<std::string> expected(std::begin(kEntryPoints), std::end(kEntryPoints));
    // Comparing sets ignores order and fails in both directions: for a listed name that is absent
    // and for a helper that became visible by accident.
    EXPECT_EQ(DefinedDynamicSymbols(KVOCORE_PATH), expected);
}

TEST(LibkvocoreExports, HeaderCompilesAsC) {
    // The main check happens when the C file is compiled. The call makes sure it is linked in, and
    // it returns 1 only if the zero-initialised pointers compare equal to 0 and KVO_OK is 0.
    EXPECT_EQ(KvocoreHeaderIsC(), 1);
}

}  // namespace
}  // namespace kvotest
