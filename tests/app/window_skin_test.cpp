// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/box_answerer.h"
#include "app/controls/drevolk_application.h"
#include "app/recording_opener.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace drevolk::test {
namespace {

// The real window, offscreen, driven through its platform window as a user's mouse would.
class SkinnedWindowOnScreen : public ::testing::Test {
protected:
    explicit SkinnedWindowOnScreen(const std::string& appFolderName = "app")
        : appPath(appFolder.file(appFolderName)), program((makeFolder(appPath), appPath)),
          window(program.window())
    {
    }

    void SetUp() override
    {
        program.start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    static void makeFolder(const std::string& path) { std::filesystem::create_directories(path); }
    QWindow* screen() { return window.windowHandle(); }
    static QPoint centreOf(const QWidget& control) { return control.geometry().center(); }
    void leftClick(const QWidget& control)
    {
        QTest::mouseClick(screen(), Qt::LeftButton, {}, centreOf(control));
    }
    // The status line lies over the lower part of the home-page area.
    void clickHomePage() { QTest::mouseClick(screen(), Qt::LeftButton, {}, QPoint(312, 254)); }

    // A spot of the background with no control on it.
    const QPoint background{40, 130};

    TempFolder appFolder;
    std::string appPath;
    DrevolkApplication program;
    MainWindow& window;
    BoxAnswerer boxes;
    QStringList& boxTexts = boxes.texts;
    QStringList& boxTitles = boxes.titles;
};

TEST_F(SkinnedWindowOnScreen, PictureButtonsShowTheirPressedPictureForAnyMouseButton)
{
    RecordingOpener opener;
    struct Case {
        QtPicture& button;
        Picture pressed;
        Picture released;
    };
    const Case cases[] = {
        {window.command1(), Picture::command1on, Picture::Command1off},
        {window.cmdCancel(), Picture::cmdcancelon, Picture::cmdCanceloff},
        {window.Command5(), Picture::command5on, Picture::Command5off},
    };
    for (const auto& c : cases) {
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            SCOPED_TRACE(testing::Message()
                         << c.button.geometry().x() << " button " << int(button));
            QTest::mousePress(screen(), button, {}, centreOf(c.button));
            EXPECT_EQ(c.button.picture(), c.pressed);
            QTest::mouseRelease(screen(), button, {},
                                button == Qt::LeftButton ? background : centreOf(c.button));
            EXPECT_EQ(c.button.picture(), c.released);
        }
    }
    EXPECT_TRUE(boxTexts.isEmpty()) << "DOWNLOAD was clicked";
    EXPECT_TRUE(opener.folders(1, 500).isEmpty()) << "OPEN was clicked";
    EXPECT_EQ(window.SB1().SimpleText(), "Ready");
}

TEST_F(SkinnedWindowOnScreen, CloseAndMinimiseImagesLightUnderTheMouseUntilTheTick)
{
    struct Case {
        QtPicture& image;
        Picture normal;
        Picture lit;
        // A point on the symbol's stroke.
        QPoint symbol;
    };
    const Case cases[] = {
        {window.Image1(), Picture::imxoff, Picture::imxon, {17, 12}},
        {window.Image2(), Picture::imdashoff, Picture::imdashon, {17, 18}},
    };
    const auto drawn = [](QtPicture& image, QPoint at) {
        return image.grab().toImage().pixelColor(at);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image.geometry().x());
        // A tick of time1 may fall between a movement and the look at the image: move again then.
        for (int attempt = 0; attempt < 3 && c.image.picture() != c.lit; ++attempt)
            QTest::mouseMove(screen(), centreOf(c.image) + QPoint(attempt, 0));
        EXPECT_EQ(c.image.picture(), c.lit);
        const QColor lit = drawn(c.image, c.symbol);
        EXPECT_GT(lit.blue(), lit.red()) << "drawn in blue";
        QTest::mouseMove(screen(), background);
        // time1 ticks every 1.5 s on its own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.image.picture() == c.normal; }, 10000));
        const QColor normal = drawn(c.image, c.symbol);
        EXPECT_GT(normal.green(), normal.blue()) << "drawn in yellow-green";
    }
    EXPECT_FALSE(window.form().state().xon);
    EXPECT_FALSE(window.form().state().dashon);
}

TEST_F(SkinnedWindowOnScreen, DragsOnlyFromTheBackgroundWithTheLeftButtonAlone)
{
    RecordingOpener opener;
    struct Case {
        const char* what;
        QPoint start;
        std::vector<Qt::MouseButton> buttons;
        bool moves;
    };
    const Case cases[] = {
        {"left on the background", background, {Qt::LeftButton}, true},
        {"right on the background", background, {Qt::RightButton}, false},
        {"left and right on the background", background, {Qt::LeftButton, Qt::RightButton}, false},
        {"right and left on the background", background, {Qt::RightButton, Qt::LeftButton}, false},
        {"left on OPEN", centreOf(window.Command5()), {Qt::LeftButton}, false},
        {"left on a bar end", centreOf(*window.childAt(10, 94)), {Qt::LeftButton}, false},
        {"left on the progress bar", centreOf(window.pb1()), {Qt::LeftButton}, false},
        {"left on the status line", centreOf(window.SB1()), {Qt::LeftButton}, false},
        {"left in the address box", centreOf(window.txturl()), {Qt::LeftButton}, false},
    };
    const QPoint home(100, 100);
    const QPoint offset(31, -21);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.move(home);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.pos() == home; }));
        for (const auto button : c.buttons)
            QTest::mousePress(screen(), button, {}, c.start);
        // The first movement starts the drag. Offscreen, as under a bare X server, the system
        // will not move the window, so the window follows the mouse by itself.
        const QPoint end = screen()->mapToGlobal(c.start + offset);
        QTest::mouseMove(screen(), c.start + QPoint(1, 1));
        QTest::mouseMove(screen(), c.start + offset);
        // Let go where the mouse is, wherever the window went.
        for (const auto button : c.buttons)
            QTest::mouseRelease(screen(), button, {}, screen()->mapFromGlobal(end));
        const QPoint expected = c.moves ? home + offset : home;
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.pos() == expected; }, 2000))
            << window.pos().x() << "," << window.pos().y();
        QTest::mouseMove(screen(), background + QPoint(-20, 0));
        EXPECT_EQ(window.pos(), expected) << "the window follows the mouse after the button is up";
    }
    EXPECT_EQ(opener.folders(2, 500).size(), 1) << "OPEN was clicked once, in its own case";
}

TEST_F(SkinnedWindowOnScreen, ADoubleClickOnOpenOpensOneFolderWindow)
{
    RecordingOpener opener;
    QTest::mouseDClick(screen(), Qt::LeftButton, {}, centreOf(window.Command5()));
    EXPECT_EQ(opener.folders(2, 500).size(), 1);
    EXPECT_EQ(window.Command5().picture(), Picture::Command5off);
}

TEST_F(SkinnedWindowOnScreen, OpenThatCannotShowTheFolderSaysWhyInAnErrorBoxAndTheWindowCarriesOn)
{
    const struct {
        std::optional<int> status;
        QString why;
    } cases[] = {
        {std::nullopt, QStringLiteral("xdg-open, which shows folders, could not be started")},
        {3, QStringLiteral("no program to show folders was found")},
        {4, QStringLiteral("the program that shows folders failed (xdg-open ended with status 4)")},
    };
    const QString folder =
        QFile::decodeName(QByteArray::fromStdString(appFolder.file("app/Downloaded Files")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.value_or(-1));
        RecordingOpener opener(c.status);
        boxTexts.clear();
        leftClick(window.Command5());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxTexts.isEmpty(); }, 10000));
        EXPECT_EQ(boxTexts, QStringList{QStringLiteral("Cannot show the download folder ") +
                                        folder + QStringLiteral(": ") + c.why});
        EXPECT_EQ(boxTitles, QStringList{QStringLiteral("Error")});
        boxTitles.clear();
    }
    clickHomePage();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Command5().picture(), Picture::Command5off);
}

TEST_F(SkinnedWindowOnScreen, TheStatusLinesTooltipShowsItsDetailAsPlainText)
{
    window.SB1().setToolTipText("<b>bold</b> & more");
    EXPECT_TRUE(
        window.SB1().toolTip().contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; more")))
        << window.SB1().toolTip().toStdString();
    window.SB1().setToolTipText("");
    EXPECT_EQ(window.SB1().toolTip(), QString());

    // Text whose first line the toolkit reads as plain stays plain: no markup for a screen reader.
    window.SB1().setSecondPanel("2 waiting", "Waiting, in turn:\n<b>a</b>\nand 1 more");
    EXPECT_EQ(window.SB1().secondPanel().toolTip(),
              QStringLiteral("Waiting, in turn:\n<b>a</b>\nand 1 more"));
}

// Blanks, a command substitution and quotes: harmless, since no shell ever reads the folder.
class SkinnedWindowInAnAwkwardFolder : public SkinnedWindowOnScreen {
protected:
    SkinnedWindowInAnAwkwardFolder() : SkinnedWindowOnScreen("x/a b; $(touch pwned) 'q'") {}
};

TEST_F(SkinnedWindowInAnAwkwardFolder, OpenGivesTheOpenerTheDownloadFolderAsOneArgument)
{
    RecordingOpener opener;
    leftClick(window.Command5());
    EXPECT_EQ(opener.folders(1),
              QStringList{QFile::decodeName(QByteArray::fromStdString(
                  appFolder.file("x/a b; $(touch pwned) 'q'/Downloaded Files")))});
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(appFolder.file("x/pwned")));
}

TEST_F(SkinnedWindowOnScreen, TheHomePageAreaOpensTheHomePage)
{
    RecordingOpener opener;
    EXPECT_EQ(window.Image3().cursor().shape(), Qt::WhatsThisCursor);
    clickHomePage();
    EXPECT_EQ(opener.urls, QList<QUrl>{QUrl(QStringLiteral("http://www.drevolk.org/"))});
}

TEST_F(SkinnedWindowOnScreen, MinimisesWhenTheWindowItselfLosesTheDesktopFocus)
{
    QWidget elsewhere;
    elsewhere.setGeometry(600, 500, 50, 50);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    const auto activate = [](QWidget& target) {
        target.activateWindow();
        return QTest::qWaitForWindowActive(&target);
    };

    ASSERT_TRUE(activate(window));
    window.setFocus(Qt::OtherFocusReason);
    window.txturl().setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(window.isMinimized()) << "the focus passed to a control of the window";
    ASSERT_TRUE(activate(elsewhere));
    EXPECT_FALSE(window.isMinimized()) << "the address box held the focus";

    ASSERT_TRUE(activate(window));
    window.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(activate(elsewhere));
    EXPECT_TRUE(window.isMinimized()) << "the window itself held the focus";
}

TEST_F(SkinnedWindowOnScreen, TheMinimiseImageMinimisesTheWindow)
{
    leftClick(window.Image2());
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(SkinnedWindowOnScreen, EnterInTheAddressBoxClicksDownloadWhileItIsEnabled)
{
    window.txturl().setTextBytes(std::string("not an address"));
    QTest::keyClick(&window.txturl(), Qt::Key_Return);
    EXPECT_EQ(boxTexts, QStringList{QStringLiteral("Not a valid YouTube Address")});
    EXPECT_EQ(window.command1().picture(), Picture::command1on);

    // With DOWNLOAD off, Enter offers the address to the line, which refuses it all the same.
    window.command1().setEnabled(false);
    window.command1().setPicture(Picture::Command1off);
    QTest::keyClick(&window.txturl(), Qt::Key_Return);
    EXPECT_EQ(boxTexts.size(), 2);
    EXPECT_EQ(window.command1().picture(), Picture::Command1off);
    EXPECT_FALSE(window.form().jobRuns());
}

TEST_F(SkinnedWindowOnScreen, AnAddressPastedOrDroppedLandsInTheAddressBox)
{
    const QString address = QStringLiteral("http://www.youtube.com/watch?v=pasted");
    QGuiApplication::clipboard()->setText(address);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    window.txturl().setFocus();
    window.txturl().end(false);
    QTest::keyClick(&window.txturl(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window.txturl().textBytes(), "http://" + address.toStdString())
        << "pasted behind the scheme, which the download click tidies";

    window.txturl().clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window.txturl().textBytes(), address.toStdString())
        << "the box takes the whole address";

    for (const bool asLink : {false, true}) {
        SCOPED_TRACE(asLink ? "a link" : "text");
        const QString dropped = QStringLiteral("http://www.youtube.com/watch?v=dropped");
        QMimeData data;
        if (asLink)
            data.setUrls({QUrl(dropped)});
        else
            data.setText(dropped);
        const QPoint where(100, 200);
        QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        EXPECT_EQ(window.txturl().textBytes(), dropped.toStdString());
        window.txturl().setTextBytes(std::string("http://"));
    }
}

} // namespace
} // namespace drevolk::test
