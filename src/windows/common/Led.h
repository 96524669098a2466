#pragma once
// The status lamp of the main window: green while idle, red while a countdown
// runs or the system is locked.
#include <QColor>
#include <QWidget>

namespace ui {

class Led : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Value READ Value WRITE setValue)
public:
    explicit Led(QWidget* parent = nullptr);

    bool Value() const { return value_; }
    void setValue(bool on);

    QColor onColour{0, 255, 0};
    QColor offColour{255, 0, 0};
    QColor disabledColour{192, 192, 192};
    QColor background{224, 224, 224};
    int borderWidth = 4;

    QColor lampColour() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool value_ = true;
};

}  // namespace ui
