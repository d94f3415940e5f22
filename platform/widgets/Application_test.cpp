#include "Application.h"

#include "Exceptions.h"
#include "ScriptedPrompts.h"
#include "TcpClient.h"

#include <gtest/gtest.h>

TEST(ErrorHandler, ShowsARaisedFailureInAnErrorBox)
{
    ScriptedPrompts prompts;
    ShowException(ZemtError(QStringLiteral("Read timed out.")));
    ShowException(std::runtime_error("plain failure"));
    // A read given up because the program is ending is no failure to tell; one that timed out is.
    ShowException(ETcpReadCancelled(QStringLiteral("Read cancelled.")));
    ShowException(ETcpClientError(QStringLiteral("Read timed out.")));
    ASSERT_EQ(prompts.recorded.size(), 3);
    EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("Read timed out."));
    EXPECT_EQ(prompts.recorded[0].kind, PromptKind::Error);
    EXPECT_EQ(prompts.recorded[0].buttons, pbOk);
    EXPECT_EQ(prompts.recorded[1].text, QStringLiteral("plain failure"));
    EXPECT_EQ(prompts.recorded[2].text, QStringLiteral("Read timed out."));
}
