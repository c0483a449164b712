/*
 * Paints the Progress cells of the bench's table as a flat bar with the percentage on it, and
 * leaves every other cell to the default painting.
 */
#include "configurator/windows/BenchProgressDelegate.h"

#include "configurator/windows/BenchModel.h"

#include <QPainter>

#include <algorithm>

void TBenchProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    // An invalid percent marks a cell that is not a Progress cell.
    const QVariant percent = index.data(BenchPercentRole);
    if (!percent.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Drawn plainly, not by the style: hundreds of bars redrawn a few times a second stay cheap.
    QStyledItemDelegate::paint(painter, option, QModelIndex()); // the cell's background and selection
    const QRect frame = option.rect.adjusted(3, 3, -3, -3);
    // The clamp keeps the bar within its frame: a frame 100 wide at 37 percent fills 37 pixels.
    const int filled = frame.width() * std::clamp(percent.toInt(), 0, 100) / 100;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->setBrush(option.palette.color(QPalette::Base));
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    // The fill sits one pixel inside the border on each side, hence filled minus 2, and never less
    // than 0.
    painter->fillRect(QRect(frame.left() + 1, frame.top() + 1, std::max(filled - 2, 0), frame.height() - 2),
                      option.palette.color(QPalette::Highlight));
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(frame, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}
