#pragma once

#include <QWidget>

// A 1-pixel horizontal rule in the separator colour.
class Divider : public QWidget
{
    Q_OBJECT

public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
