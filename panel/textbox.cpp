/*
 * Gives a single-line edit box its own accessible object and shows the start of its text again
 * when focus leaves. The first box built registers a factory with Qt; when an assistive client
 * asks about a box, the factory wraps it in an object that reads and writes the box directly and
 * keeps no text of its own. Queries for an item before, at or after an offset all go through
 * item(), which looks the offset up in the list made by itemBounds(). Edits all go through
 * replaceText().
 */
#include "textbox.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// The places where the text splits into items of one kind (characters, words with the blanks
// between them, sentences), 0 and the end included.
QList<int> itemBounds(const QString &text, QAccessible::TextBoundaryType boundary)
{
    const QTextBoundaryFinder::BoundaryType type =
        boundary == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
        : boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                : QTextBoundaryFinder::Sentence;
    // For words, "ab cd" gives 0, 2, 3, 5: the items "ab", the blank and "cd". Neighbouring
    // entries enclose one item, so there is one entry more than there are items.
    QTextBoundaryFinder finder(type, text);
    QList<int> bounds{0};
    // toNextBoundary() returns -1 when it has run out, which ends the loop. The end of the text is
    // left out here because it is appended once below.
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size();
         at = finder.toNextBoundary()) {
        // A word boundary that neither starts nor ends a word is passed over, so a run of
        // characters between two words stays one item. Characters need no such test.
        const auto reasons = finder.boundaryReasons();
        if (type == QTextBoundaryFinder::Grapheme ||
            reasons & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem))
            bounds << int(at);
    }
    bounds << int(text.size());
    return bounds;
}

class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
public:
    explicit TextBoxAccessible(TextBox *box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // With several base classes each interface sits at its own address inside the object. The
        // cast must come before the conversion to void *, or the caller would use the wrong part
        // of the object.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return box()->text();
        return QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind == QAccessible::Value)
            box()->setText(text);
        else
            QAccessibleWidget::setText(kind, text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !box()->isReadOnly();
        state.readOnly = box()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // The box has at most one selection, so index 0 is the only one that can exist; for others
        // both offsets stay 0.
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = *startOffset + box()->selectedText().size();
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        // A line edit holds a single range, so adding one replaces the range selected before.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int /*selectionIndex*/) override { box()->deselect(); }
    void setSelection(int /*selectionIndex*/, int startOffset, int endOffset) override
    {
        // Offsets become a start and a length: 2 to 5 selects three characters from 2.
        box()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        // A length of -1 makes mid() return the rest of the text, so a range of 4 to 3 would
        // otherwise yield everything from 4 on.
        if (startOffset > endOffset)
            return {};
        return box()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->text().size()); }
    QRect characterRect(int /*offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint &point) const override
    {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // Each cursor move scrolls the box. The start comes last, so it is the part in view when
        // the substring is wider than the box.
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        return item(offset, boundary, -1, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        return item(offset, boundary, 1, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return item(offset, boundary, 0, startOffset, endOffset);
    }

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        QString now = box()->text();
        now.replace(startOffset, endOffset - startOffset, text);
        // setText() moves the cursor to the end, clears the undo history and emits textChanged()
        // but not textEdited().
        box()->setText(now);
    }

private:
    // The cast holds because the constructor accepts nothing but a TextBox.
    TextBox *box() const { return static_cast<TextBox *>(widget()); }

    // The item at offset, or the one before (step -1) or after it (step 1). Offset -2 is the
    // cursor, -1 the end.
    QString item(int offset, QAccessible::TextBoundaryType boundary, int step, int *startOffset,
                 int *endOffset) const
    {
        const QString text = box()->text();
        // The two special values are resolved before the range check, which would reject them as
        // negative.
        if (offset == -2)
            offset = box()->cursorPosition();
        if (offset == -1)
            offset = int(text.size());
        if (offset < 0 || offset > text.size()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        if (boundary != QAccessible::CharBoundary && boundary != QAccessible::WordBoundary &&
            boundary != QAccessible::SentenceBoundary) {
            *startOffset = 0;
            *endOffset = int(text.size());
            return text;
        }
        // In "ab cd", offset 3 gives index 2, the item from 3 to 5, "cd"; step -1 gives the blank
        // from 2 to 3. Offset 5 gives index 3, which starts no item, yet step -1 from there still
        // finds "cd".
        const QList<int> bounds = itemBounds(text, boundary);
        // The item that holds offset starts at bounds[index]; at the end, there is none.
        const qsizetype index =
            std::upper_bound(bounds.begin(), bounds.end(), offset) - bounds.begin() - 1;
        const qsizetype wanted = index + step;
        // Running off the front reports 0 for both offsets, running off the back the text's
        // length.
        if (text.isEmpty() || wanted < 0 || wanted + 1 >= bounds.size()) {
            *startOffset = *endOffset = wanted < 0 ? 0 : int(text.size());
            return {};
        }
        *startOffset = bounds.at(wanted);
        *endOffset = bounds.at(wanted + 1);
        return text.mid(*startOffset, *endOffset - *startOffset);
    }
};

QAccessibleInterface *textBoxAccessible(const QString & /*className*/, QObject *object)
{
    // Asked with the most derived class's name first, before Qt's own line edit.
    if (auto *box = qobject_cast<TextBox *>(object))
        return new TextBoxAccessible(box);
    // Null tells Qt that this factory does not handle the object, so it goes on looking for
    // another.
    return nullptr;
}

} // namespace

TextBox::TextBox(QWidget *parent) : QLineEdit(parent)
{
    // A static local is initialised once, so later boxes do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(textBoxAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    // The base handler can emit editingFinished(), and a slot that sets new text leaves the cursor
    // at its end. Moving the cursor afterwards brings the start into view in that case too.
    QLineEdit::focusOutEvent(event);
    setCursorPosition(0);
}
