#pragma once

#include <QScrollBar>

#include <cstdint>

struct ReceiverProperty;

// The scroll bar that sets one receiver property. Its positions count from the left end; the
// value at a position runs in the property's own direction (the AM filter's values fall to
// the right). It draws a focus mark while it holds the keyboard focus, which the usual style
// leaves off scroll bars, inside its own rectangle so that nothing moves.
class PropertySlider : public QScrollBar
{
    Q_OBJECT

public:
    PropertySlider(int property, QWidget *parent);

    int property() const { return m_property; }
    const ReceiverProperty &setting() const;
    // The property's value at the thumb.
    int16_t propertyValue() const;
    // Moves the thumb to value (held to the range) as a key on the slider does: one committed
    // change, none when the thumb is already there.
    void stepTo(int value);

    // Gives screen readers the number and unit the value label shows instead of the thumb's
    // position. Installed once, by the first slider made.
    static void installAccessibility();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_property;
};
