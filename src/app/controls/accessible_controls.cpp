// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/accessible_controls.h"

#include "app/controls/main_window.h"

#include <QAccessibleWidget>

namespace drevolk {
namespace {

class AccessiblePicture : public QAccessibleWidget {
public:
    explicit AccessiblePicture(QtPicture* picture)
        : QAccessibleWidget(picture, picture->role()), picture_(picture)
    {
    }

    // Asked each time: Qt keeps an interface made before the window described its controls.
    QAccessible::Role role() const override { return picture_->role(); }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (picture_->isPressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override
    {
        // Pressed once the assistive tool has its answer: a box the press opens would hold
        // the answer back until the box is closed.
        if (actionName == pressAction() && picture_->isPressable() && picture_->isEnabled())
            QMetaObject::invokeMethod(picture_, &QtPicture::press, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    QtPicture* picture_;
};

class AccessibleProgressBar : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleProgressBar(QtProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar), bar_(bar)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // What the bar says on it, "42 %" say, for a reader that reads values as text.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return bar_->text();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return double(bar_->value()); }
    // The bar is drawn, never set by the user.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return double(bar_->max()); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    QtProgressBar* bar_;
};

// The line's own text is its name, so a reader says what it says now.
class AccessibleStatusLine : public QAccessibleWidget {
public:
    explicit AccessibleStatusLine(QtStatusBar* line)
        : QAccessibleWidget(line, QAccessible::StatusBar), line_(line)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return line_->text();
        return QAccessibleWidget::text(t);
    }

private:
    QtStatusBar* line_;
};

QAccessibleInterface* accessibleControl(const QString& className, QObject* object)
{
    // A frameless plain widget would be a mere area; it is the program's window.
    if (className == QLatin1String(MainWindow::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<MainWindow*>(object), QAccessible::Window);
    if (className == QLatin1String(QtPicture::staticMetaObject.className()))
        return new AccessiblePicture(static_cast<QtPicture*>(object));
    if (className == QLatin1String(QtProgressBar::staticMetaObject.className()))
        return new AccessibleProgressBar(static_cast<QtProgressBar*>(object));
    if (className == QLatin1String(QtStatusBar::staticMetaObject.className()))
        return new AccessibleStatusLine(static_cast<QtStatusBar*>(object));
    return nullptr;
}

} // namespace

void installAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleControl);
        return true;
    }();
    (void)installed;
}

void describeControls(MainWindow& window)
{
    installAccessibleControls();
    struct Described {
        QtPicture& picture;
        QAccessible::Role role;
        const char* name;
    };
    const Described pictures[] = {
        {window.command1(), QAccessible::Button, "Download"},
        {window.cmdCancel(), QAccessible::Button, "Cancel"},
        {window.Command5(), QAccessible::Button, "Open the download folder"},
        {window.Image3(), QAccessible::Link, "Drevolk home page"},
        {window.Image2(), QAccessible::Button, "Minimise"},
        {window.Image1(), QAccessible::Button, "Quit"},
    };
    for (const auto& described : pictures) {
        described.picture.setRole(described.role);
        described.picture.setAccessibleName(QString::fromLatin1(described.name));
    }
    window.txturl().setAccessibleName(QStringLiteral("Video address"));
    window.pb1().setAccessibleName(QStringLiteral("Progress"));
}

} // namespace drevolk
