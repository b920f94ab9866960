#include "model/base/Prompts.h"

#include "HookCapture.h"
#include "ModelTempFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace halmora::model::test
{
namespace
{
class PromptsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous_ = InstallPromptBackend(&script_);
        SetPromptMainThread();
    }
    void TearDown() override
    {
        EXPECT_EQ(script_.Remaining(), 0u);
        InstallPromptBackend(previous_ == InteractivePromptBackend() ? nullptr : previous_);
        ChangeProgramState(0, kStateSilent | kStateMessageBox);
        SetPromptMainFrame(nullptr);
    }

    static PromptAnswer Chosen(const std::string& path)
    {
        PromptAnswer answer;
        answer.result = 1;
        answer.path = path;
        answer.filterIndex = 2;
        return answer;
    }
    static PromptAnswer Button(int32_t result)
    {
        PromptAnswer answer;
        answer.result = result;
        return answer;
    }

    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << what; }};
    PromptBackend* previous_ = nullptr;
};

TEST_F(PromptsTest, SilentRunsShowNothingAndConfirm)
{
    ChangeProgramState(kStateSilent, 0);
    const int32_t box = MessageBoxText("Disk full", 4);
    EXPECT_GT(box, IDNO_RESULT);
    int32_t ask = 1;
    EXPECT_EQ(ShowMessageDialog("Delete?", 1, 2, &ask, 0, nullptr), 1);
    EXPECT_EQ(ask, 1);
    char folder[MAX_PATH] = "/data/";
    char name[MAX_PATH] = "take.wav";
    char result[MAX_PATH] = "unchanged";
    EXPECT_EQ(FileRequester(0, folder, name, "*.wav", kFileRequestAskOverwrite, nullptr, result, nullptr, "wav"), 1);
    EXPECT_STREQ(result, "unchanged");
    EXPECT_STREQ(name, "take.wav");
    EXPECT_TRUE(script_.Asked().empty());
}

TEST_F(PromptsTest, OverwriteAnswersDecideTheRequester)
{
    ModelTempFolder folder;
    const std::string existing = folder.Write("mix.wav", "x");
    const std::string fresh = folder.File("mix2.wav");
    char dir[MAX_PATH] = "";
    char name[MAX_PATH] = "";
    char result[MAX_PATH] = "";

    // "use other name" shows the dialog again; a new name needs no question.
    script_.Expect(PromptKind::FileDialog, "", Chosen(existing));
    script_.Expect(PromptKind::OverwriteQuery, "File already exists!", Button(1));
    script_.Expect(PromptKind::FileDialog, "", Chosen(fresh));
    EXPECT_EQ(FileRequester(0, dir, name, "*.wav", kFileRequestSave | kFileRequestAskOverwrite, nullptr, result,
                            nullptr, "wav"),
              1);
    EXPECT_EQ(result, fresh);
    EXPECT_STREQ(name, "mix2.wav");
    EXPECT_EQ(dir, folder.File(""));
    EXPECT_EQ(GetRequesterFilterIndex(), 2);

    script_.Expect(PromptKind::FileDialog, "", Chosen(existing));
    script_.Expect(PromptKind::OverwriteQuery, "", Button(2));
    EXPECT_EQ(FileRequester(0, dir, name, "*.wav", kFileRequestAskOverwrite, nullptr, result, nullptr, "wav"), 0);

    script_.Expect(PromptKind::FileDialog, "", Chosen(existing));
    script_.Expect(PromptKind::OverwriteQuery, "", Button(0));
    EXPECT_EQ(FileRequester(0, dir, name, "*.wav", kFileRequestAskOverwrite, nullptr, result, nullptr, "wav"), 1);

    // A requester closed without a button cancels; a missing file is not asked about.
    script_.Expect(PromptKind::OverwriteQuery, "", Button(-1));
    EXPECT_EQ(AskOverwriteFile(0, existing.c_str(), "wav"), 2);
    EXPECT_EQ(AskOverwriteFile(0, existing.c_str(), "aiff"), -1);
}

TEST_F(PromptsTest, WorkerBoxesArePostedUnlessABoxIsUp)
{
    HookCapture hooks;
    HWND frame = reinterpret_cast<HWND>(static_cast<intptr_t>(0x4711));
    SetPromptMainFrame(frame);
    int32_t result = 0;
    std::thread([&] { result = MessageBoxText("Disk full", 0x30); }).join();
    EXPECT_EQ(result, 1);
    ASSERT_EQ(hooks.Posted().size(), 1u);
    EXPECT_EQ(hooks.Posted()[0].window, frame);
    EXPECT_EQ(hooks.Posted()[0].message, WM_SHOW_POSTED_MESSAGE_BOX);
    EXPECT_EQ(hooks.Posted()[0].wParam, 0x30u);
    EXPECT_EQ(GetSharedMessageText(), "Disk full");

    // The main frame shows it and empties the shared text.
    script_.Expect(PromptKind::MessageBox, "Disk full", Button(IDOK_RESULT));
    ShowPostedMessageBox(0x30);
    EXPECT_EQ(GetSharedMessageText(), "");

    // With a box up the worker asks itself.
    ChangeProgramState(kStateMessageBox, 0);
    script_.Expect(PromptKind::MessageBox, "Second", Button(IDYES_RESULT));
    std::thread([&] { result = MessageBoxText("Second", 4); }).join();
    EXPECT_EQ(result, IDYES_RESULT);
    EXPECT_EQ(hooks.Posted().size(), 1u);
}

TEST_F(PromptsTest, AskFlagReportsTheUntickedBox)
{
    PromptAnswer unticked = Button(1);
    unticked.askUnticked = true;
    script_.Expect(PromptKind::TwoButton, "Remove", unticked);
    int32_t ask = 1;
    EXPECT_EQ(ShowMessageDialogText("Remove track?", "Yes", "No", &ask, 0, nullptr), 1);
    EXPECT_EQ(ask, 1);

    script_.Expect(PromptKind::TwoButton, "Remove", Button(0));
    ask = 0; // no box shown, the flag stays 0
    EXPECT_EQ(ShowMessageDialogText("Remove track?", "Yes", "No", &ask, 0, nullptr), 0);
    EXPECT_EQ(ask, 0);
    EXPECT_EQ(GetProgramState() & kStateTwoButtonDialog, 0u);
}

TEST_F(PromptsTest, AnUnexpectedPromptFailsInsteadOfHanging)
{
    std::vector<std::string> reported;
    ScriptedPromptBackend strict([&](const std::string& what) { reported.push_back(what); });
    InstallPromptBackend(&strict);
    EXPECT_EQ(MessageBoxText("Surprise", 1), IDCANCEL_RESULT);
    EXPECT_EQ(ShowTextDialog("Which?", "A", "B", "C", 0, 0, nullptr), 2);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("Surprise"), std::string::npos);
    InstallPromptBackend(&script_);
}
} // namespace
} // namespace halmora::model::test
