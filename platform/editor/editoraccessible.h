// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

#include <cstddef>
#include <vector>

class EditorView;

// What screen readers see of the editing view: its text, the caret and the selection,
// with offsets counted in the characters (UTF-16 units) the view shows. Those offsets are
// mapped to bytes through marks every few kilobytes, made when a reader first asks and
// again from an edit on, so that a reader costs nothing while none is running.
class EditorAccessible : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface
{
public:
    explicit EditorAccessible(EditorView *view);

    static QAccessibleInterface *factory(const QString &className, QObject *object);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text which) const override;

    // QAccessibleTextInterface
    void selection(int index, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int index) override;
    void setSelection(int index, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

    // Offsets in shown characters and bytes of the text, both ways.
    int unitsBefore(std::size_t byte) const;
    std::size_t byteAt(int units) const;

private:
    EditorView *view() const;
    void refreshMarks() const;

    struct Mark
    {
        std::size_t byte;
        std::size_t units;
    };
    mutable std::vector<Mark> m_marks;
    mutable std::size_t m_revision = std::size_t(-1);
};
