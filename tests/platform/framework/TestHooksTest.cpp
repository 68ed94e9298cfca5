/*
 * Checks four process-wide services: opening addresses, starting programs, reading modifier keys
 * and numbering clipboard formats. The first three take a handler that stands in for the real
 * action; SetHandler returns the one it replaces, and each test puts that back, since later tests
 * in the process share it. Format numbers also belong to the process and are handed out in order
 * of registration.
 */
#include "platform/framework/LxClipboardFormats.h"
#include "platform/framework/LxKeyboardState.h"
#include "platform/framework/LxProcessStart.h"
#include "platform/framework/LxUrlOpener.h"

#include <gtest/gtest.h>

#include <vector>

TEST(LxUrlOpener, HandlerSeesTheTrimmedAddressAndEmptyOpensNothing)
{
    std::vector<QString> opened;
    auto previous = LxUrlOpener::SetHandler([&](const QString& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(LxUrlOpener::Open(QStringLiteral("  http://www.quenral.example/ \n")));
    EXPECT_FALSE(LxUrlOpener::Open(QStringLiteral("   ")));
    // Restored before the assertions: ASSERT_EQ leaves the function when it fails, and the handler
    // refers to a local vector that would then be gone.
    LxUrlOpener::SetHandler(std::move(previous));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("http://www.quenral.example/"));
}

TEST(LxProcessStart, HandlerSeesTheRequestAndAFailedStartIsReported)
{
    std::vector<LxProcessRequest> started;
    auto previous = LxProcessStart::SetHandler([&](const LxProcessRequest& r) {
        started.push_back(r);
        return true;
    });
    // The argument holds a space and must arrive as one argument, not be split into two.
    EXPECT_TRUE(LxProcessStart::Start({QStringLiteral("editor"), {QStringLiteral("a b.lx")}, QStringLiteral("/tmp")}));
    // The handler would answer true, so false here, with one request recorded, shows that a blank
    // program name never reaches it.
    EXPECT_FALSE(LxProcessStart::Start({QStringLiteral(" "), {}, {}}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].arguments, QStringList{QStringLiteral("a b.lx")});
    EXPECT_EQ(started[0].workingDirectory, QStringLiteral("/tmp"));

    // Without a handler the start is real, and a program that is not there is a failure.
    LxProcessStart::SetHandler(std::move(previous));
    EXPECT_FALSE(LxProcessStart::Start({QStringLiteral("/nonexistent/cardeno-editor"), {}, {}}));
}

TEST(LxKeyboardState, ModifiersAnswerNegativeWhileHeld)
{
    struct Case {
        Qt::KeyboardModifiers held;
        int key;
        bool down;
    };
    // The last row holds every modifier but asks about a letter, which must still read as up.
    const Case cases[] = {
        {Qt::NoModifier, VK_SHIFT, false},
        {Qt::ShiftModifier, VK_SHIFT, true},
        {Qt::ShiftModifier, VK_CONTROL, false},
        {Qt::ControlModifier | Qt::AltModifier, VK_CONTROL, true},
        {Qt::ControlModifier | Qt::AltModifier, VK_MENU, true},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 'A', false},
    };
    for (const Case& c : cases) {
        auto previous = LxKeyboardState::SetHandler([&] { return c.held; });
        const int16_t state = LxKeyboardState::GetKeyState(c.key);
        LxKeyboardState::SetHandler(std::move(previous));
        // Held sets the top bit of the 16-bit state, which makes it negative; up must be exactly
        // 0, not merely non-negative.
        EXPECT_EQ(state < 0, c.down) << c.key << " with " << int(c.held);
        EXPECT_EQ(state == 0, !c.down) << c.key;
    }
}

TEST(LxClipboardFormats, NamesGetNumbersFromC000OnceInAnyCase)
{
    const UINT merge = LxClipboardFormats::Register(QStringLiteral("LxeMerge"));
    const UINT html = LxClipboardFormats::Register(QStringLiteral("HTML Format"));
    EXPECT_GE(merge, 0xC000u);
    // Consecutive numbers hold only if neither name was registered earlier in this process.
    EXPECT_EQ(html, merge + 1);
    EXPECT_EQ(LxClipboardFormats::Register(QStringLiteral("lxemerge")), merge);
    // The later lower-case registration found the same entry and did not change its first
    // spelling.
    EXPECT_EQ(LxClipboardFormats::Name(merge), QStringLiteral("LxeMerge"));
    EXPECT_EQ(LxClipboardFormats::MimeType(merge), QStringLiteral("application/x-cardeno-lxemerge"));
    // The MIME name is built in lower case with the space percent-encoded, so it holds no raw
    // space.
    EXPECT_EQ(LxClipboardFormats::MimeType(html), QStringLiteral("application/x-cardeno-html%20format"));

    EXPECT_EQ(LxClipboardFormats::Register(QString()), 0u);
    EXPECT_TRUE(LxClipboardFormats::Name(html + 1000).isEmpty());
    EXPECT_TRUE(LxClipboardFormats::MimeType(1).isEmpty());
}
