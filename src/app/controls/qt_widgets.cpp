// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/qt_widgets.h"

#include "common/text.h"

#include <QAccessible>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>

namespace drevolk {
namespace {

// Escaped, since Qt reads a tooltip that looks like markup as markup, and the text may come from
// the network; its line ends are kept.
// Plain text whenever the toolkit would take it as plain, so assistive tools read no markup.
QString plainToolTip(const std::string& text)
{
    const QString shown = toDisplayText(text);
    if (!Qt::mightBeRichText(shown))
        return shown;
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(shown.toHtmlEscaped());
}

} // namespace

QtTextBox::QtTextBox(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Text, QColor(128, 255, 255));
    setPalette(colours);
}

std::string QtTextBox::textBytes() const
{
    return fromDisplayText(text());
}

void QtTextBox::setTextBytes(const std::string& text)
{
    setText(toDisplayText(text));
}

QtProgressBar::QtProgressBar(QWidget* parent) : QWidget(parent) {}

void QtProgressBar::setMax(std::int64_t max)
{
    max_ = max;
    update();
}

void QtProgressBar::setValue(std::int64_t value)
{
    const auto percent = [this](std::int64_t of) { return max_ > 0 ? of * 100 / max_ : 0; };
    // A download reports many times a second: a screen reader hears of each whole percent.
    const bool announce = value == 0 || percent(value) != percent(value_);
    value_ = value;
    if (announce) {
        QAccessibleValueChangeEvent changed(this, double(value));
        QAccessible::updateAccessibility(&changed);
    }
    update();
}

void QtProgressBar::setText(const std::string& text)
{
    text_ = toDisplayText(text);
    update();
}

void QtProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect whole = rect();
    painter.fillRect(whole, Qt::black);
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(whole.adjusted(0, 0, -1, -1));

    double share = max_ > 0 ? static_cast<double>(value_) / static_cast<double>(max_) : 0.0;
    share = std::clamp(share, 0.0, 1.0);
    const QRect bar(whole.left(), whole.top(), static_cast<int>(share * whole.width() + 0.5),
                    whole.height());
    painter.fillRect(bar, Qt::white);

    // The text reads light over the dark trough and dark over the white bar.
    painter.setPen(QColor(192, 192, 192));
    painter.drawText(whole, Qt::AlignCenter, text_);
    painter.setClipRect(bar);
    painter.setPen(QColor(64, 64, 64));
    painter.drawText(whole, Qt::AlignCenter, text_);
}

QtStatusBar::QtStatusBar(QWidget* parent) : QLabel(parent)
{
    // Dark text on the skin's pale bottom band, whatever colour the window's face has.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(222, 228, 242));
    colours.setColor(QPalette::WindowText, QColor(16, 20, 64));
    setPalette(colours);
    setAutoFillBackground(true);
    setIndent(4);
    setTextFormat(Qt::PlainText);
    secondPanel_.setFlat(true);
    secondPanel_.setAutoFillBackground(true);
    secondPanel_.setFocusPolicy(Qt::TabFocus);
    secondPanel_.setCursor(Qt::PointingHandCursor);
    secondPanel_.setAccessibleDescription(QStringLiteral("Shows the waiting jobs"));
    secondPanel_.hide();
    connect(&secondPanel_, &QPushButton::clicked, this, &QtStatusBar::secondPanelPressed);
}

std::string QtStatusBar::SimpleText() const
{
    return text_;
}

void QtStatusBar::setSimpleText(const std::string& text)
{
    text_ = text;
    setText(toDisplayText(text));
}

void QtStatusBar::setToolTipText(const std::string& text)
{
    setToolTip(plainToolTip(text));
}

void QtStatusBar::setSecondPanel(const std::string& text, const std::string& toolTip)
{
    secondPanel_.setText(toDisplayText(text));
    secondPanel_.setToolTip(plainToolTip(toolTip));
    secondPanel_.setVisible(!text.empty());
    placeSecondPanel();
}

void QtStatusBar::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    placeSecondPanel();
}

void QtStatusBar::placeSecondPanel()
{
    const int panelWidth = !secondPanel_.isHidden() ? secondPanel_.sizeHint().width() : 0;
    secondPanel_.setGeometry(width() - panelWidth, 0, panelWidth, height());
    // The line's own text stops short of the panel.
    setContentsMargins(0, 0, panelWidth, 0);
}

QtHiddenLabel::QtHiddenLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    hide();
}

void QtHiddenLabel::setCaption(const std::string& caption)
{
    caption_ = caption;
    setText(toDisplayText(caption));
}

void QtHiddenLabel::setForeColor(int red, int green, int blue)
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(red, green, blue));
    setPalette(colours);
}

} // namespace drevolk
