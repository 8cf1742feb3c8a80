/*
 * Checks the start dialog as it is built: its class and object name, fixed size, title and window
 * flags, then the place, alignment, font and rich-text form of its two notice labels and the OK
 * button. A second test runs the dialog modally and checks that a released signal from OK ends
 * that run before a five-second watchdog would.
 */
#include "app/StartDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

TEST(StartDialog, NoticeFormAndWindowFlags)
{
    StartDialog dialog;
    EXPECT_STREQ(dialog.metaObject()->className(), "StartDialog");
    EXPECT_EQ(dialog.objectName(), "StartDialog");
    EXPECT_EQ(dialog.size(), QSize(696, 416));
    EXPECT_EQ(dialog.windowTitle(), "Quarnel (Free) - H.265/HEVC");
    // Only a close button and a fixed frame; the toolkit adds the title bar
    // and system menu that a close button needs.
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    for (Qt::WindowType absent : { Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
             Qt::WindowContextHelpButtonHint, Qt::WindowStaysOnTopHint })
        EXPECT_FALSE(flags.testFlag(absent)) << std::hex << absent;

    // Each entry pairs a label's object name with its expected geometry, so one loop checks both
    // notices the same way.
    const struct {
        const char* name;
        QRect geometry;
    } labels[] = { { "label", { 10, 20, 681, 171 } }, { "label_2", { 0, 190, 691, 161 } } };
    for (const auto& expected : labels) {
        auto* label = dialog.findChild<QLabel*>(expected.name);
        ASSERT_NE(label, nullptr) << expected.name;
        EXPECT_EQ(label->geometry(), expected.geometry) << expected.name;
        EXPECT_EQ(label->alignment(), Qt::AlignCenter) << expected.name;
        EXPECT_EQ(label->font().family(), "Arial") << expected.name;
        // mightBeRichText only guesses from markup in the string, so this shows that the text
        // carries tags, not how it renders.
        EXPECT_TRUE(Qt::mightBeRichText(label->text())) << expected.name;
    }
    // The second notice is the Korean one: it has Hangul syllables.
    const QString korean = dialog.findChild<QLabel*>("label_2")->text();
    EXPECT_TRUE(std::any_of(korean.begin(), korean.end(),
        [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; }));

    auto* ok = dialog.findChild<QPushButton*>("pushButtonOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->geometry(), QRect(310, 360, 75, 23));
}

TEST(StartDialog, ReleasingOkEndsTheModalRun)
{
    StartDialog dialog;
    auto* ok = dialog.findChild<QPushButton*>("pushButtonOK");
    ASSERT_NE(ok, nullptr);
    bool clicked = false;
    // A zero-delay single shot runs only once exec() below has started its event loop, so released
    // is emitted while the dialog is modal; with ok as context the call is dropped if the button
    // is gone.
    QTimer::singleShot(0, ok, [&] {
        clicked = true;
        emit ok->released();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Rejecting after 5 s keeps a dialog that ignores released from hanging the test.
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, &QDialog::reject);
    watchdog.start(5000);

    dialog.exec();
    EXPECT_TRUE(clicked);
    // A single-shot timer that has fired is no longer active, so a still-running watchdog shows
    // that exec() ended through OK.
    EXPECT_TRUE(watchdog.isActive()) << "dialog only ended by the watchdog";
    EXPECT_FALSE(dialog.isVisible());
}
