#include "Application.h"

#include "Exceptions.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

TEST(ErrorHandler, ShowsARaisedFailureInAnErrorBox)
{
    ScriptedPrompts prompts;
    ShowException(ZemtError(QStringLiteral("Read timed out.")));
    ShowException(std::runtime_error("plain failure"));
    ASSERT_EQ(prompts.recorded.size(), 2);
    EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("Read timed out."));
    EXPECT_EQ(prompts.recorded[0].kind, PromptKind::Error);
    EXPECT_EQ(prompts.recorded[0].buttons, pbOk);
    EXPECT_EQ(prompts.recorded[1].text, QStringLiteral("plain failure"));
}
