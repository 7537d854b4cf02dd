#pragma once
// The Home tab. Until their own work is built they show their title and what they were opened
// with.
#include <QWidget>
#include <QString>

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(QWidget* parent = nullptr);
};
