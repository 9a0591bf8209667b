// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/main_window.h"

#include "app/controls/accessible_controls.h"
#include "app/controls/address_box_paste.h"
#include "app/controls/skin_art.h"
#include "app/controls/termination_signals.h"
#include "app/controls/window_activation.h"
#include "app/controls/window_keyboard.h"
#include "app/controls/window_place.h"
#include "common/text.h"
#include "instance/instance_claim.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QSvgRenderer>
#include <QWindow>
#include <utility>

// The art lives in a static library, so nothing would pull it into the program by itself.
static void loadSkinArt()
{
    Q_INIT_RESOURCE(skin);
}

namespace drevolk {
namespace {

// The face in the skin's own pixels; each screen draws it at its own density.
constexpr QSize FaceSize(400, 280);
// A window being dragged moves many times a second; its place is kept once it rests.
constexpr int PlaceRestMs = 500;

// Wayland compositors place windows themselves and tell a client nothing of where.
bool placesItself()
{
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

// The skin's faces, with free stand-ins where they are missing.
QFont skinFont(const QStringList& families)
{
    QFont font;
    font.setFamilies(families + QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Sans")});
    font.setPointSizeF(8.25);
    return font;
}

QIcon programIcon()
{
    QSvgRenderer art(QStringLiteral(":/skin/drevolk.svg"));
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        art.render(&painter);
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The addresses in what was dropped or pasted: its links' addresses, or its plain text.
std::string pastedText(const QMimeData& data)
{
    if (!data.hasUrls() || data.urls().isEmpty())
        return fromDisplayText(data.text());
    QStringList links;
    for (const QUrl& url : data.urls())
        links.append(url.toString());
    return fromDisplayText(links.join(u'\n'));
}

} // namespace

MainWindow::MainWindow(const Form1Components& components, Form1Files files,
                       QtMessageBox& messageBox)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), txturl_(this), command1_(this),
      cmdCancel_(this), Command5_(this), Image1_(this), Image2_(this), Image3_(this), Image4_(this),
      Image5_(this), pb1_(this), SB1_(this), lblTitle_(this), SB2_(this),
      placeStore_(windowPlaceFile())
{
    messageBox.setParentWindow(this);
    loadSkinArt();
    setWindowTitle(QStringLiteral("Drevolk"));
    setFont(skinFont({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")}));
    setFixedSize(FaceSize);
    setWindowIcon(programIcon());
    setMouseTracking(true);
    setAcceptDrops(true);
    placeControls();

    const Form1Controls controls{windowControl_,
                                 txturlControl_,
                                 command1Control_,
                                 cmdCancelControl_,
                                 Command5Control_,
                                 Image1Control_,
                                 Image2Control_,
                                 pb1_,
                                 SB1_,
                                 lblTitle_,
                                 SB2_,
                                 time1_,
                                 Timer1_,
                                 messageBox,
                                 eventPump_,
                                 desktop_,
                                 notifier_};
    form_ = std::make_unique<Form1>(controls, components, std::move(files));
    connectEvents();
    connectKeys();
    describeControls(*this);
    setUpKeyboard(*this);
    keepPlaceWhenMoved();
    // The same orderly end as a termination signal: every window closed, every loop left.
    managerClose_ = std::make_unique<WindowManagerClose>(*this, &closeWindowsAndQuit);
}

MainWindow::~MainWindow() = default;

void MainWindow::placeControls()
{
    txturl_.setGeometry(8, 56, 265, 19);
    txturl_.setFont(skinFont({QStringLiteral("Tahoma")}));
    txturl_.setTextBytes("http://");
    pb1_.setGeometry(24, 86, 353, 16);
    pb1_.setFont(skinFont({QStringLiteral("MS Sans Serif")}));
    Image4_.setGeometry(8, 84, 16, 20);
    Image4_.setPicture(Picture::barLeft);
    Image5_.setGeometry(376, 84, 16, 20);
    Image5_.setPicture(Picture::barRight);
    command1_.setGeometry(201, 106, 199, 48);
    command1_.setPicture(Picture::Command1off);
    cmdCancel_.setGeometry(157, 151, 207, 48);
    cmdCancel_.setPicture(Picture::cmdCanceloff);
    Command5_.setGeometry(120, 192, 205, 54);
    Command5_.setPicture(Picture::Command5off);
    Image2_.setGeometry(320, 24, 34, 35);
    Image2_.setPicture(Picture::imdashoff);
    Image1_.setGeometry(360, 24, 34, 35);
    Image1_.setPicture(Picture::imxoff);
    Image3_.setGeometry(224, 248, 177, 33);
    Image3_.setCursor(Qt::WhatsThisCursor);
    const int statusHeight = 18;
    SB1_.setGeometry(0, height() - statusHeight, width(), statusHeight);
    // Image3 lies over the home-page address; the status line stays on top of both.
    SB1_.raise();
    lblTitle_.setGeometry(-500, -500, 100, 20);
    SB2_.setGeometry(-500, -500, 100, 20);
    // The window drags only from its own background: the mouse on a control stays with it.
    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        control->setAttribute(Qt::WA_NoMousePropagation);
}

void MainWindow::connectEvents()
{
    Form1& f = *form_;
    connect(&command1_, &QtPicture::MouseDown, this, [&f] { f.command1_MouseDown(); });
    connect(&command1_, &QtPicture::MouseUp, this, [&f] { f.command1_MouseUp(); });
    connect(&command1_, &QtPicture::Click, this, [&f] { f.command1_Click(); });
    connect(&cmdCancel_, &QtPicture::MouseDown, this, [&f] { f.cmdCancel_MouseDown(); });
    connect(&cmdCancel_, &QtPicture::MouseUp, this, [&f] { f.cmdCancel_MouseUp(); });
    connect(&cmdCancel_, &QtPicture::Click, this, [&f] { f.cmdCancel_Click(); });
    connect(&Command5_, &QtPicture::MouseDown, this, [&f] { f.Command5_MouseDown(); });
    connect(&Command5_, &QtPicture::MouseUp, this, [&f] { f.Command5_MouseUp(); });
    connect(&Command5_, &QtPicture::Click, this, [&f] { f.Command5_Click(); });
    connect(&Image1_, &QtPicture::MouseMove, this, [&f] { f.Image1_MouseMove(); });
    connect(&Image1_, &QtPicture::Click, this, [&f] { f.Image1_Click(); });
    connect(&Image2_, &QtPicture::MouseMove, this, [&f] { f.Image2_MouseMove(); });
    connect(&Image2_, &QtPicture::Click, this, [&f] { f.Image2_Click(); });
    connect(&Image3_, &QtPicture::Click, this, [&f] { f.Image3_Click(); });
    connect(&SB1_, &QtStatusBar::secondPanelPressed, this, &MainWindow::showWaitingList);
}

void MainWindow::showWaitingList()
{
    if (waitingList_ == nullptr) {
        waitingList_ = new WaitingList(*form_, this);
        waitingList_->setAttribute(Qt::WA_DeleteOnClose);
    }
    waitingList_->show();
    waitingList_->raise();
    waitingList_->activateWindow();
}

void MainWindow::connectKeys()
{
    connect(&txturl_, &QLineEdit::returnPressed, this, [this] { form_->txturl_Enter(); });
    new AddressBoxPaste(txturl_, *form_);
    auto* paste = new QShortcut(QKeySequence::Paste, this);
    paste->setContext(Qt::WindowShortcut);
    connect(paste, &QShortcut::activated, this, [this] {
        if (const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData()) {
            form_->pasteAddresses(pastedText(*clipboard));
            txturl_.setFocus();
        }
    });
}

void QtFormWindowControl::show()
{
    window_.showAtPlace();
}

void QtFormWindowControl::setBackColor(std::int32_t color)
{
    window_.setBackColor(color);
}

void QtFormWindowControl::minimize()
{
    window_.showMinimized();
}

bool QtFormWindowControl::isActive() const
{
    return window_.isActiveWindow();
}

void QtFormWindowControl::Refresh()
{
    window_.repaint();
}

void QtFormWindowControl::startDrag()
{
    window_.startDrag();
}

void QtFormWindowControl::End()
{
    window_.keepPlace();
    leaveAtOnce(0);
}

void MainWindow::showAtPlace()
{
    if (placesItself()) {
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.append(screen->geometry());
        const QScreen* fallback = QGuiApplication::screenAt(QCursor::pos());
        if (fallback == nullptr)
            fallback = QGuiApplication::primaryScreen();
        if (fallback != nullptr)
            move(openingPlace(placeStore_.read(), size(), screens, fallback->availableGeometry()));
    }
    show();
    connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::fitFaceToScreen,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void MainWindow::comeForward(const Activation& activation)
{
    showNormal();
    raise();
    requestActivation(*windowHandle(), activation);
}

void MainWindow::keepPlaceWhenMoved()
{
    placeResting_.setSingleShot(true);
    placeResting_.setInterval(PlaceRestMs);
    connect(&placeResting_, &QTimer::timeout, this, [this] { placeStore_.write(pos()); });
}

void MainWindow::keepPlace()
{
    if (!placeResting_.isActive())
        return;
    placeResting_.stop();
    placeStore_.write(pos());
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isVisible() && !isMinimized() && placesItself())
        placeResting_.start();
}

// Moved onto a screen of another density, the window keeps its size in pixels until asked again,
// and would show only a part of its face, or the face in a corner.
void MainWindow::fitFaceToScreen()
{
    windowHandle()->resize(FaceSize);
}

void MainWindow::setBackColor(std::int32_t color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window,
                     QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    setPalette(colours);
    update();
}

// A press on the face allows one move. Under a window manager the system's move ends with the
// release, which this window may never see; asking again on a later mouse move would start a move
// that nothing ends.
void MainWindow::startDrag()
{
    if (!dragArmed_)
        return;
    dragArmed_ = false;
    QWindow* window = windowHandle();
    if (window != nullptr && window->startSystemMove())
        return;
    movingByHand_ = true;
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing);
    paintSkin(painter, QStringLiteral(":/skin/background.svg"), rect());
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    dragArmed_ = event->buttons() == Qt::LeftButton;
    grabOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (movingByHand_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - grabOffset_);
        return;
    }
    form_->Form_MouseMove(event->buttons() == Qt::LeftButton);
}

void MainWindow::mouseReleaseEvent(QMouseEvent*)
{
    dragArmed_ = false;
    movingByHand_ = false;
}

// Only the window losing the desktop's focus counts, never the focus passing to one of its
// controls.
void MainWindow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason)
        form_->Form_LostFocus();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    keepPlace();
    form_->Form_QueryUnload();
    form_->Form_Unload();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    form_->pasteAddresses(pastedText(*event->mimeData()));
    event->acceptProposedAction();
}

} // namespace drevolk
