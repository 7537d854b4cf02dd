#pragma once
// Quotations. Until their own work is built they show their title and what they were opened
// with.
#include <QWidget>
#include <QString>

class QuotationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit QuotationsScreen(QWidget* parent = nullptr);
};

class QuotationScreen : public QWidget {
    Q_OBJECT
public:
    // id: the quotation
    explicit QuotationScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return _id; }

private:
    QString _id;
};
