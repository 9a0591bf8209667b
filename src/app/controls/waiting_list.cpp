// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/waiting_list.h"

#include "app/form1.h"
#include "common/text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace drevolk {
namespace {

// Each row keeps the id of its job, which its place in the list may no longer match.
constexpr int JobId = Qt::UserRole;

} // namespace

// Builds the dialog, wires its buttons and fills the list once; every later fill comes from the
// form's lineDrawn signal.
WaitingList::WaitingList(Form1& form, QWidget* parent) : QDialog(parent), form_(form)
{
    setWindowTitle(tr("Waiting jobs"));
    jobs_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    jobs_.setAccessibleName(tr("Waiting jobs, in turn"));
    remove_.setAccessibleDescription(tr("Cancels the selected jobs"));
    removeAll_.setAccessibleDescription(tr("Cancels every waiting job"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(&remove_);
    buttons->addWidget(&removeAll_);
    buttons->addStretch();
    buttons->addWidget(&close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&jobs_);
    layout->addLayout(buttons);
    resize(480, 300);

    connect(&remove_, &QPushButton::clicked, this, &WaitingList::removeSelected);
    // Removing all goes through the form; the list sees the result through lineDrawn, like any
    // other change.
    connect(&removeAll_, &QPushButton::clicked, this, [this] { form_.removeAllWaiting(); });
    connect(&close_, &QPushButton::clicked, this, &QDialog::close);
    // Remove is enabled only while at least one row is selected.
    connect(&jobs_, &QListWidget::itemSelectionChanged, this,
            [this] { remove_.setEnabled(!jobs_.selectedItems().isEmpty()); });
    // Refills each time the form draws its line, so the rows follow the waiting jobs.
    connect(&form_, &Form1::lineDrawn, this, &WaitingList::fill);
    fill();
}

// Rebuilds every row from the form's waiting jobs, keeping the selection by job id and the
// keyboard's row by position.
void WaitingList::fill()
{
    // Ids are used, not rows, because rows shift when jobs ahead of them leave.
    std::vector<std::uint64_t> selected;
    for (const QListWidgetItem* item : jobs_.selectedItems())
        selected.push_back(item->data(JobId).toULongLong());
    // -1 when no row is current, which the clamp below turns into 0. With five rows and row 4
    // current, after two jobs leave the keyboard lands on row 2.
    const int current = jobs_.currentRow();
    jobs_.clear();
    for (const Job& job : form_.jobLine().waiting()) {
        auto* item = new QListWidgetItem(toDisplayText(job.address), &jobs_);
        item->setData(JobId, QVariant::fromValue<qulonglong>(job.id));
        item->setSelected(std::find(selected.begin(), selected.end(), job.id) != selected.end());
    }
    // The keyboard stays about where it was when the row it was on has gone.
    if (jobs_.count() > 0)
        jobs_.setCurrentRow(std::clamp(current, 0, jobs_.count() - 1),
                            QItemSelectionModel::NoUpdate);
    remove_.setEnabled(!jobs_.selectedItems().isEmpty());
    // Remove all is enabled only while any job waits.
    removeAll_.setEnabled(jobs_.count() > 0);
}

// Ids are copied out before any removal, so no item is read after fill, which deletes every item,
// may have run.
void WaitingList::removeSelected()
{
    std::vector<std::uint64_t> ids;
    for (const QListWidgetItem* item : jobs_.selectedItems())
        ids.push_back(item->data(JobId).toULongLong());
    for (const std::uint64_t id : ids)
        form_.removeWaiting(id);
}

// Delete acts like Remove and removes nothing when no row is selected; every other key gets the
// dialog's usual handling.
void WaitingList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        removeSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace drevolk
