// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/address_box_paste.h"

#include "app/controls/qt_widgets.h"
#include "app/form1.h"
#include "app/pasted_addresses.h"
#include "common/text.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace drevolk {

AddressBoxPaste::AddressBoxPaste(QtTextBox& box, Form1& form)
    : QObject(&box), box_(box), form_(form)
{
    // Filtering the box's own events catches paste, drop and middle-click before QLineEdit inserts
    // the text.
    box_.installEventFilter(this);
    // textEdited covers user edits that bypass the filtered events, such as the box's own context
    // menu.
    connect(&box_, &QLineEdit::textEdited, this, &AddressBoxPaste::splitEdited);
}

bool AddressBoxPaste::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &box_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            return take(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        return false;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* data = drop->mimeData();
        QString text = data->text();
        // Dropped links replace the plain text with one link per line, so several dropped links
        // count as several addresses.
        if (data->hasUrls()) {
            QStringList links;
            for (const QUrl& url : data->urls())
                links.append(url.toString());
            text = links.join(u'\n');
        }
        // When take declines, false lets QLineEdit handle the drop itself.
        if (!take(text))
            return false;
        drop->acceptProposedAction();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A middle-click pastes the selection clipboard, and only on platforms that have one.
        if (release->button() == Qt::MiddleButton && clipboard->supportsSelection())
            return take(clipboard->text(QClipboard::Selection));
        return false;
    }
    default:
        return false;
    }
}

bool AddressBoxPaste::take(const QString& text)
{
    const std::string bytes = fromDisplayText(text);
    const std::vector<std::string> addresses = addressesIn(bytes);
    // Two or more words go whole to the form, which makes a job of each; the box is left
    // untouched.
    if (addresses.size() >= 2) {
        form_.pasteAddresses(bytes);
        return true;
    }
    if (addresses.size() == 1 && addresses.front() != bytes) {
        box_.insert(toDisplayText(addresses.front()));
        return true;
    }
    return false;
}

void AddressBoxPaste::splitEdited(const QString& text)
{
    // Only text holding a line end is reworked; ordinary typing passes through untouched.
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return;
    const std::string bytes = fromDisplayText(text);
    const std::vector<std::string> addresses = addressesIn(bytes);
    if (addresses.size() >= 2) {
        // The box goes back to the bare scheme while the addresses go to the line.
        box_.setTextBytes("http://");
        form_.pasteAddresses(bytes);
        return;
    }
    // One word replaces the whole box text; no words, only blanks and line ends, empties it.
    box_.setTextBytes(addresses.empty() ? std::string() : addresses.front());
}

} // namespace drevolk
