#pragma once

#include <QLayout>
#include <QList>

// Places widgets the way a fixed form does, and lets them follow the edges
// of a larger parent. Every widget has its geometry at the reference size of
// the parent and a set of anchored edges: a widget anchored left and right
// grows by as much as the parent is wider than the reference, one anchored
// only right moves by that much, one anchored only left stays; the same for
// top and bottom; a parent smaller than the reference shrinks and moves them
// the same way. At the reference size every widget stands exactly at its
// given geometry. The parent's minimum size is the reference size unless a
// smaller one is set.
class AnchorLayout : public QLayout {
public:
    explicit AnchorLayout(QSize referenceSize, QWidget *parent = nullptr);
    ~AnchorLayout() override;

    // Places the widget at geometry (at the reference size), following the
    // given edges. Widgets not added keep whatever geometry they are given.
    void addAnchored(QWidget *widget, const QRect &geometry, Qt::Edges anchors);

    QSize referenceSize() const { return m_referenceSize; }
    // Changes the reference size, as when the parent's default size is only
    // known once its window has a frame.
    void setReferenceSize(QSize size);
    // Lets the parent become smaller than the reference size, down to size.
    void setSmallestSize(QSize size);

    // Where a widget with this geometry and these anchors stands in a parent
    // of a parent `growth` larger than the reference (smaller when negative).
    static QRect placedGeometry(const QRect &geometry, Qt::Edges anchors, QSize growth);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Entry {
        QLayoutItem *item;
        QRect geometry;
        Qt::Edges anchors;
    };
    QList<Entry> m_entries;
    QSize m_referenceSize;
    QSize m_smallestSize;  // invalid: the reference size
};
