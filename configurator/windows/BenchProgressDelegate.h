#pragma once

#include <QStyledItemDelegate>

// Draws a Progress cell of the bench's table as a progress bar with its percentage.
class TBenchProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
