// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/controls.h"
#include "app/controls/qt_picture.h"
#include "app/controls/qt_widgets.h"

// The window's widgets as the logic's controls. Kept apart from the widgets, so no control function
// hides a Qt function of the same name.
namespace drevolk {

class QtTextBoxControl : public TextBox {
public:
    explicit QtTextBoxControl(QtTextBox& box) : box_(box) {}
    std::string text() const override { return box_.textBytes(); }
    void setText(const std::string& text) override { box_.setTextBytes(text); }

private:
    QtTextBox& box_;
};

class QtImageControl : public Image {
public:
    explicit QtImageControl(QtPicture& picture) : picture_(picture) {}
    Picture picture() const override { return picture_.picture(); }
    void setPicture(Picture picture) override { picture_.setPicture(picture); }
    bool isEnabled() const override { return picture_.isEnabled(); }
    void setEnabled(bool enabled) override { picture_.setEnabled(enabled); }
    void Refresh() override { picture_.repaint(); }

private:
    QtPicture& picture_;
};

} // namespace drevolk
