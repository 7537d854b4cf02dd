#pragma once
// The inbox. Until their own work is built they show their title and what they were opened with.
#include <QWidget>
#include <QString>

class InboxScreen : public QWidget {
    Q_OBJECT
public:
    explicit InboxScreen(QWidget* parent = nullptr);
};
