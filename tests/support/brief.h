#pragma once
// A person as the server names one inside other records: id, e-mail, full name and no photo.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace test {

inline QJsonObject brief(const QString& id, const QString& name)
{
    return {{"id", id}, {"email", id + "@x.example"}, {"full_name", name}, {"avatar_url", QJsonValue::Null}};
}

} // namespace test
