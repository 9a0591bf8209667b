// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// The plain controls of the window, each a Qt widget behind its control interface.
namespace drevolk {

// The address box. Its text as bytes: UTF-8 when it is valid UTF-8, else Latin-1.
class QtTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit QtTextBox(QWidget* parent = nullptr);
    std::string textBytes() const;
    void setTextBytes(const std::string& text);
};

class QtProgressBar : public QWidget, public ProgressBar {
    Q_OBJECT
public:
    explicit QtProgressBar(QWidget* parent = nullptr);
    void setMax(std::int64_t max) override;
    void setValue(std::int64_t value) override;
    void setText(const std::string& text) override;

    std::int64_t max() const { return max_; }
    std::int64_t value() const { return value_; }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t max_ = 100;
    std::int64_t value_ = 0;
    QString text_;
};

class QtStatusBar : public QLabel, public StatusBar {
    Q_OBJECT
public:
    explicit QtStatusBar(QWidget* parent = nullptr);
    std::string SimpleText() const override;
    void setSimpleText(const std::string& text) override;
    void setToolTipText(const std::string& text) override;
    void setSecondPanel(const std::string& text, const std::string& toolTip) override;

    // The count of waiting jobs: pressed, it opens their list.
    QPushButton& secondPanel() { return secondPanel_; }

signals:
    void secondPanelPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSecondPanel();

    std::string text_;
    // At the line's right end, over its own background; reached by Tab too.
    QPushButton secondPanel_{this};
};

// A label that is never shown: it only keeps its caption for the logic.
class QtHiddenLabel : public QLabel, public Label {
    Q_OBJECT
public:
    explicit QtHiddenLabel(QWidget* parent = nullptr);
    std::string Caption() const override { return caption_; }
    void setCaption(const std::string& caption) override;
    void setForeColor(int red, int green, int blue) override;

private:
    std::string caption_;
};

} // namespace drevolk
