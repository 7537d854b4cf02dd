#pragma once
// A person's round picture: the photo when the server has one, else the initials on the
// person's own colour. Photos are fetched through the Api with the user's token (never handed
// to a browser or an image loader) and kept for the whole run.
//
//   row->addWidget(Avatar::of(task.assignee, 36));
//   row->addWidget(new Avatar({.name = me.fullName, .ownerId = me.id, .size = 40,
//                              .photoUrl = me.avatarUrl}));
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace core {
class Api;
}
namespace api::models {
struct UserBrief;
}

namespace scaffold {

// The twelve person colours, in order.
const QList<QColor>& personPalette();

// A person's colour: the key's position in `order` when it is there, else the sum of its
// UTF-16 code units, modulo 12. Stable for one person everywhere; different for each of the
// first twelve people of a known group.
QColor personColour(const QString& key, const QStringList& order = {});

// The photos of the run, one download per address. A download under way is shared by every
// avatar that asks meanwhile; a failed one leaves no entry, so the next avatar tries again.
class AvatarCache : public QObject {
    Q_OBJECT
public:
    static AvatarCache& instance();

    struct Entry {
        bool pending = true;
        QByteArray bytes; // empty while pending
        QImage image;     // decoded once; null when the bytes are not a picture
    };

    // The entry of an address, starting its download with `api` when there is none.
    const Entry* fetch(const QString& url, const std::shared_ptr<core::Api>& api);
    // The entry without starting anything.
    const Entry* find(const QString& url) const;
    // Forgets every photo (tests).
    void clear();

signals:
    // A download ended: with bytes (`ok`), or failed and forgotten.
    void finished(const QString& url, bool ok);

private:
    AvatarCache() = default;
    void settle(const QString& url, quint64 generation, std::optional<QByteArray> bytes);

    QHash<QString, Entry> _entries;
    QHash<QString, quint64> _generations; // which download an entry waits for
    quint64 _nextGeneration = 1;
};

class Avatar : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString name = {};                    // full name: gives the initials
        QString ownerId = {};                 // the colour key; the name when empty
        qreal size = 32;                      // diameter
        std::optional<QColor> colour = {};    // a fixed background instead of the person's
        std::optional<QString> photoUrl = {}; // the server path of the photo
    };
    explicit Avatar(Fields fields, QWidget* parent = nullptr);

    // From a person as records mention them: name, id as colour key, their photo.
    static Avatar* of(const api::models::UserBrief& user, qreal size = 32, QWidget* parent = nullptr);

    const Fields& fields() const { return _f; }
    QString initials() const;
    // The initials' font size: 0.46 x size for one letter, 0.38 x size for two.
    qreal initialsSize() const;
    QColor background() const;
    // True while the photo is what is drawn.
    bool showsPhoto() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool hasPhotoUrl() const;
    Fields _f;
};

} // namespace scaffold
