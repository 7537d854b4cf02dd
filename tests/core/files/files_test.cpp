// The pickers' filters and single choice, and opening a stored file: its local name, its
// folder, its permissions and the failure messages, against the loopback server.
#include "core/api.h"
#include "core/files.h"
#include "pieces/file_picker.h"
#include "platform/state/state.h"
#include "support/file_dialog.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/toasts.h"
#include "support/wait.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "kit/toast.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace core;
using namespace kit;
using namespace pieces;

namespace {

using files::FileFilter;

// Each row builds one filter and compares three renderings of it: the label, the patterns joined
// by semicolons, and the string for Qt's dialog, whose last pair of brackets holds the globs
// separated by spaces. The rows differ in how the filter is chosen: no kind, a media kind, or a
// list of extensions.
TEST(Filters, ByKindOfChoice)
{
    struct Row {
        FileFilter filter;
        QString label;
        QString patterns;
        QString dialog;
    };
    // The list {"jpg", "jpeg", ...} must come out in the order given, jpg before jpeg, so sorting
    // inside filterFor would break that row. With no kind, the dialog gets the glob "*" although
    // the label says "*.*", because "*.*" as a glob needs a dot in the name.
    const QList<Row> rows{
        {files::filterFor(std::nullopt), "All Files (*.*)", "*.*", "All Files (*.*) (*)"},
        {files::filterFor(files::MediaKind::image), "Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png)",
         "*.bmp;*.gif;*.jpeg;*.jpg;*.png", "Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png) (*.bmp *.gif *.jpeg *.jpg *.png)"},
        {files::filterFor(files::MediaKind::video), "Videos (*.avi,*.flv,*.mkv,*.mov,*.mp4,*.mpeg,*.webm,*.wmv)",
         "*.avi;*.flv;*.mkv;*.mov;*.mp4;*.mpeg;*.webm;*.wmv",
         "Videos (*.avi,*.flv,*.mkv,*.mov,*.mp4,*.mpeg,*.webm,*.wmv) (*.avi *.flv *.mkv *.mov *.mp4 *.mpeg *.webm *.wmv)"},
        {files::filterFor(QStringList{"jpg", "jpeg", "png", "webp"}), "Files (*.jpg,*.jpeg,*.png,*.webp)",
         "*.jpg;*.jpeg;*.png;*.webp", "Files (*.jpg,*.jpeg,*.png,*.webp) (*.jpg *.jpeg *.png *.webp)"},
        {files::filterFor(QStringList{"pdf"}), "Files (*.pdf)", "*.pdf", "Files (*.pdf) (*.pdf)"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.filter.label, r.label);
        EXPECT_EQ(r.filter.patterns, r.patterns) << r.label.toStdString();
        EXPECT_EQ(files::dialogFilter(r.filter), r.dialog);
    }
}

QFileDialog* openPicker() { return test::shownFileDialog(); }

// The picker tests share one pattern: start the task, find the dialog it shows, answer the dialog,
// then wait for `done`. The window is shown first because it is the parent handed to the pickers,
// and the directory holds the files to choose.
class Pickers : public ::testing::Test {
protected:
    QWidget _window;
    QTemporaryDir _dir;
    void SetUp() override
    {
        _window.resize(800, 600);
        _window.show();
    }
    // Creates a one-byte file and returns its absolute path, the form in which the picked path is
    // compared.
    QString make(const QString& name)
    {
        QFile f(_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return QFileInfo(f).absoluteFilePath();
    }
};

TEST_F(Pickers, OneFileChosenIsItsNameAndPath)
{
    const QString path = make("site photo.png");
    // Started and not awaited here: the task cannot end until the dialog is answered further down,
    // so its outcome may be read only after `done` is set.
    auto out = test::start(pieces::pickPhoto(&_window));
    QFileDialog* d = openPicker();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile); // one file, never several
    EXPECT_EQ(d->nameFilters(),
              QStringList{"Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png) (*.bmp *.gif *.jpeg *.jpg *.png)"});
    // With this option Qt shows the filter without its last bracketed list, so the person sees the
    // label alone, while nameFilters() still returns the full string compared above.
    EXPECT_TRUE(d->testOption(QFileDialog::HideNameFilterDetails));
    d->setDirectory(_dir.path());
    d->selectFile(path);
    // QFileDialog declares accept() protected, while in QDialog it is public. The call through the
    // base is virtual and still runs the file dialog's own version.
    static_cast<QDialog*>(d)->accept(); // as the dialog's Open button does
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    ASSERT_TRUE(out->ok());
    // Two layers are checked: `value` holds the result of a task that succeeded, and the result
    // itself is an optional that is empty when nothing was chosen.
    ASSERT_TRUE(out->value->has_value());
    EXPECT_EQ((*out->value)->name, "site photo.png");
    EXPECT_EQ((*out->value)->path, path);
}

// Cancelling is not an error: the task succeeds, and the optional inside its value is empty.
TEST_F(Pickers, CancelGivesNone)
{
    auto out = test::start(pieces::pickFile(&_window, QStringList{"pdf"}));
    QFileDialog* d = openPicker();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nameFilters(), QStringList{"Files (*.pdf) (*.pdf)"});
    d->reject();
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    ASSERT_TRUE(out->ok());
    EXPECT_FALSE(out->value->has_value());
}

// README has no dot, so a dialog filter of "*.*" taken as a glob would not match it. The expected
// filter therefore ends in "(*)".
TEST_F(Pickers, AnyFileLetsNamesWithoutExtensionThrough)
{
    const QString path = make("README");
    auto out = test::start(pieces::pickFile(&_window));
    QFileDialog* d = openPicker();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nameFilters(), QStringList{"All Files (*.*) (*)"});
    d->setDirectory(_dir.path());
    d->selectFile(path);
    static_cast<QDialog*>(d)->accept(); // as the dialog's Open button does
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    ASSERT_TRUE(out->ok() && out->value->has_value());
    EXPECT_EQ((*out->value)->name, "README");
}

TEST_F(Pickers, PickerGoneWithItsWindowGivesNone)
{
    // On the heap, so that the test can delete it while the dialog is open. The waiting task must
    // then end as if cancelled, neither hanging nor failing.
    auto* owner = new QWidget;
    owner->show();
    auto out = test::start(pieces::pickVideo(owner));
    ASSERT_NE(openPicker(), nullptr);
    delete owner;
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    EXPECT_TRUE(out->ok());
    EXPECT_FALSE(out->value->has_value());
}

// No dialog has to be answered here, so the task can be run straight to its end. The failure has a
// type of its own, which keeps it apart from a cancelled choice, where the task succeeds with an
// empty value.
TEST_F(Pickers, TakePhotoFailsWithThePickersError)
{
    auto out = test::run(pieces::takePhoto(&_window));
    ASSERT_TRUE(out.failed());
    EXPECT_TRUE(out.errorAs<pieces::PickerError>().has_value());
}

// Records what the system was asked to open, standing in for the default application.
class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Qt calls this slot by its name, given as a string in SetUp. Renaming it still compiles but
    // breaks the link, and the class needs Q_OBJECT and the .moc include at the end of the file
    // for the lookup to work.
    void open(const QUrl& url) { opened.append(url); }
};

// Surroundings for opening stored files: a loopback server, a token store in memory, a temporary
// root of its own, and a recorder in place of the desktop's applications. A test sets a reply on
// the server, runs openStoredFile, then looks at the recorder and at the folder on disk.
class StoredFiles : public ::testing::Test {
protected:
    test::TestServer _server;
    std::shared_ptr<test::MemoryTokenStore> _store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QTemporaryDir _temp;
    // Read while the fixture is constructed, so before SetUp puts its own value into TMPDIR.
    // Moving this into SetUp after the qputenv would lose the original.
    QByteArray _oldTmp = qgetenv("TMPDIR");
    Opener _opener;

    void SetUp() override
    {
        qputenv("TMPDIR", _temp.path().toUtf8());
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            serverProvider.overrideWithValue(_server.base()),
            tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(_store)),
        });
        // The api is loaded before any test body runs. The bearer "a1" that the first test expects
        // is the access token of the store created above.
        ASSERT_TRUE(test::run(_box->read(apiProvider)->load()).ok());
        _ref = std::make_unique<platform::state::ConsumerRef>(*_box, nullptr, [] {});
        // The handler is registered for the whole process by URL scheme: from here on, a file URL
        // opened through QDesktopServices reaches _opener and starts no application. TearDown has
        // to take it away again.
        QDesktopServices::setUrlHandler("file", &_opener, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("file");
        // Dropped while the container it was built from still exists; the container itself goes
        // later, with the fixture's members.
        _ref.reset();
        qputenv("TMPDIR", _oldTmp);
    }
    // Builds the expected path by hand, user id included, so that the tests also pin the folder's
    // name and its place under TMPDIR.
    QString folder() const { return QDir(_temp.path()).filePath("velmo-files-" + QString::number(::getuid())); }

    // The same default address serves different ids and names, so one server route is enough for a
    // whole table of files.
    api::models::StoredFile stored(const QString& id, const QString& name, const QString& url = "/api/files/f1")
    {
        api::models::StoredFile f;
        f.id = id;
        f.name = name;
        f.url = url;
        return f;
    }
};

TEST_F(StoredFiles, NamedByIdAndSafeNameInAPrivateFolder)
{
    _server.on("GET", "/api/files/f1", test::Reply::raw("%PDF-1.4 plan", "application/pdf"));
    auto out = test::run(files::openStoredFile(*_ref, stored("pqrstuvwxyz", "plan: final?.pdf")));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(_server.requests("GET", "/api/files/f1").at(0).bearer(), "a1");
    // The id is cut to its first eight characters, "pqrstuvwxyz" to "pqrstuvw", and joined to the
    // name by a dash. In the name ":" and "?" each become "_", while the space stays.
    const QString path = QDir(folder()).filePath("pqrstuvw-plan_ final_.pdf");
    ASSERT_EQ(_opener.opened.size(), 1);
    EXPECT_EQ(_opener.opened.at(0), QUrl::fromLocalFile(path));
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "%PDF-1.4 plan");

    // Only this user can enter the folder, and the copy never runs by itself.
    struct stat st {};
    // lstat looks at the entry itself, so a link in the folder's place would not pass on the
    // strength of its target's mode. The mask 0777 drops the file type bits and leaves the
    // permissions.
    ASSERT_EQ(::lstat(QFile::encodeName(folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);

    // Opening it again replaces the copy.
    _server.on("GET", "/api/files/f1", test::Reply::raw("second", "application/pdf"));
    ASSERT_TRUE(test::run(files::openStoredFile(*_ref, stored("pqrstuvwxyz", "plan: final?.pdf"))).ok());
    // The first handle has been read to its end and may still belong to the earlier file if that
    // was replaced by another one. Opening again by path reads what is there now.
    copy.close();
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "second");
}

TEST_F(StoredFiles, HostileIdentifiersAndNamesStayInTheFolder)
{
    _server.on("GET", "/api/files/f1", test::Reply::raw("x", "application/octet-stream"));
    struct Row {
        QString id;
        QString name;
        QString local;
    };
    // Separators are replaced but dots are kept: "../../.x" is exactly eight characters and
    // becomes ".._.._.x". With no slash left and the dash always in between, even ".." with ".."
    // gives "..-..", an ordinary file name and not a step upwards. An empty name leaves just the
    // id and the dash.
    const QList<Row> rows{
        {"../../.x", "a.txt", ".._.._.x-a.txt"},
        {"..", "..", "..-.."},
        {"ab", "../../../etc/passwd", "ab-.._.._.._etc_passwd"},
        {"c:\\win", "x\\y|z<>\"*.txt", "c__win-x_y_z____.txt"},
        {"short", "", "short-"},
    };
    for (const Row& r : rows) {
        _opener.opened.clear();
        ASSERT_TRUE(test::run(files::openStoredFile(*_ref, stored(r.id, r.name))).ok()) << r.id.toStdString();
        const QString expected = QDir(folder()).filePath(r.local);
        ASSERT_EQ(_opener.opened.size(), 1);
        EXPECT_EQ(_opener.opened.at(0).toLocalFile(), expected);
        EXPECT_TRUE(QFileInfo::exists(expected)) << r.local.toStdString();
    }
    // The per-user folder must be the one entry in the temporary root; a copy that had climbed a
    // level would be listed beside it.
    EXPECT_EQ(QDir(_temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"velmo-files-" + QString::number(::getuid())});
}

TEST_F(StoredFiles, NoApplicationNamesTheFileAsTheServerGaveIt)
{
    QDesktopServices::unsetUrlHandler("file");
    // Nothing on this system opens files for the tests: the system's answer is a refusal.
    _server.on("GET", "/api/files/f1", test::Reply::raw("x", "application/pdf"));
    auto out = test::run(files::openStoredFile(*_ref, stored("pqrstuvw", "plan: final?.pdf")));
    ASSERT_TRUE(out.failed());
    const auto e = out.errorAs<ApiError>();
    ASSERT_TRUE(e.has_value());
    // Status 0 marks a failure on this side, with no answer from the server behind it. The message
    // carries the name as given, not the local "plan_ final_.pdf".
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(e->message, "No app on this device can open plan: final?.pdf.");
    EXPECT_TRUE(e->fields.isEmpty());
}

TEST_F(StoredFiles, DownloadFailureIsTheServersError)
{
    _server.on("GET", "/api/files/f1", test::Reply::error(403, "You cannot see this file."));
    auto out = test::run(files::openStoredFile(*_ref, stored("pqrstuvw", "a.pdf")));
    const auto e = out.errorAs<ApiError>();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status, 403);
    EXPECT_EQ(e->message, "You cannot see this file.");
    EXPECT_TRUE(_opener.opened.isEmpty());
}

TEST_F(StoredFiles, AFolderOfSomeoneElsesIsRefused)
{
    // A link planted where the folder belongs is not followed.
    QTemporaryDir elsewhere;
    // The target comes first, so the link sits at the folder's path and points to a directory this
    // user does own. A check that followed the link would therefore accept it.
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder()));
    _server.on("GET", "/api/files/f1", test::Reply::raw("x", "application/pdf"));
    auto out = test::run(files::openStoredFile(*_ref, stored("pqrstuvw", "a.pdf")));
    ASSERT_TRUE(out.failed());
    const auto e = out.errorAs<ApiError>(); // nothing the server said, but a reason to show
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(e->message, "The folder for local copies is not this user's own.");
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_TRUE(_opener.opened.isEmpty());
}

// Files past `bytes` cannot grow while it lives: the write that passes it fails as on a full disk
// (short, then "File too large"), and the signal that would end the process is ignored.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal is ignored before the limit is lowered, as the default action of SIGXFSZ ends
        // the process. The destructor goes the other way round, so no write can meet the limit
        // with the default action in force.
        _signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_old);
        rlimit limit = _old;
        // Only the soft limit changes. An unprivileged process may raise it again up to the hard
        // limit, but could not undo a lowered hard one.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _signal);
    }
    // A copy would restore the limit and the signal a second time, possibly while another instance
    // still counts on them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _old{};
    void (*_signal)(int) = nullptr;
};

TEST_F(StoredFiles, ACopyThatTheDiskCannotHoldIsNeverOpenedAndSaysWhy)
{
    // A copy in the write buffer until the end, which fails in the last flush, and one past it,
    // which the disk takes short on the way.
    const struct {
        const char* what;
        int size;
    } cases[] = {{"small", 10 * 1024}, {"large", 300 * 1024}};
    const QString local = QDir(folder()).filePath("pqrstuvw-plan.pdf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A whole copy opened before stays as it was.
        _server.on("GET", "/api/files/f1", test::Reply::raw("the earlier copy", "application/pdf"));
        ASSERT_TRUE(test::run(files::openStoredFile(*_ref, stored("pqrstuvwxyz", "plan.pdf"))).ok());
        _opener.opened.clear();
        _server.on("GET", "/api/files/f1", test::Reply::raw(QByteArray(c.size, 'p'), "application/pdf"));
        // Declared outside the block so that the outcome outlives the limit, which applies to the
        // whole process. The checks below, and any file written during them, then run without it.
        test::Outcome<void> out;
        {
            FileSizeLimit full(4096);
            out = test::run(files::openStoredFile(*_ref, stored("pqrstuvwxyz", "plan.pdf")));
        }
        ASSERT_TRUE(out.failed());
        const auto e = out.errorAs<ApiError>();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->status, 0);
        EXPECT_EQ(e->message, "There is no room left for a copy of this file.");
        EXPECT_TRUE(_opener.opened.isEmpty());
        // Neither the partial copy nor anything half-written is left beside the earlier one.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"pqrstuvw-plan.pdf"});
        // Since the earlier bytes must survive, a new copy cannot be written straight over the old
        // one: the old file has to stay until the new one is complete.
        QFile earlier(local);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "the earlier copy");
    }
}

TEST_F(StoredFiles, AFolderThatCannotBeMadeSaysSoOnScreen)
{
    // The temporary folder is a file: nothing can be made inside it, whoever runs the test.
    const QString notAFolder = _temp.filePath("plain-file");
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    qputenv("TMPDIR", notAFolder.toUtf8());
    _server.on("GET", "/api/files/f1", test::Reply::raw("x", "application/pdf"));
    QWidget window;
    window.show();
    test::ToastLog toasts;
    const api::models::StoredFile file = stored("pqrstuvw", "a.pdf");
    // The deleter does nothing because _ref still owns the object; a normal shared_ptr would
    // delete it a second time.
    const std::shared_ptr<platform::state::ConsumerRef> ref(_ref.get(), [](platform::state::ConsumerRef*) {});
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's frame, so
    // `open` has to live until the run below has finished.
    kit::Action open = [ref, file]() -> QCoro::Task<> { co_await files::openStoredFile(*ref, file); };
    const auto out = test::run(kit::attempt(&window, open));
    ASSERT_TRUE(out.ok());
    // The attempt itself succeeds; its value false says that the action failed, and the reason
    // goes to the toast.
    EXPECT_FALSE(*out.value);
    EXPECT_EQ(toasts.texts(), QStringList{"The folder for local copies could not be made."});
    EXPECT_TRUE(_opener.opened.isEmpty());
    // No request at all was made: the folder is dealt with before the download begins.
    EXPECT_TRUE(_server.requests().isEmpty());
}

namespace asked {
// The question is installed as a plain function, which has nowhere to keep state, so its answer
// and what it was asked live here. Tests must reset them before each use.
int times = 0;
bool answer = false;
QString name;
QCoro::Task<bool> question(QString fileName)
{
    ++times;
    name = fileName;
    co_return answer;
}
} // namespace asked

TEST_F(StoredFiles, AFileThatRunsCodeIsOpenedOnlyWhenThePersonSaysSo)
{
    _server.on("GET", "/api/files/f1", test::Reply::raw("#!/bin/sh\necho hi\n", "application/octet-stream"));
    // Besides plain extensions, "SETUP.EXE" checks that case makes no difference, and "setup.exe."
    // that a dot at the end does not hide the extension.
    const QStringList risky{"start.desktop", "install.sh", "tool.AppImage", "SETUP.EXE", "setup.exe.", "a.py",
                            "b.js",          "c.jar",      "d.ps1",         "e.bat",     "f.lnk",      "g.run",
                            "h.msi",         "i.vbs",      "j.cmd",         "k.pl"};
    for (const QString& name : risky) {
        SCOPED_TRACE(name.toStdString());
        // Without a question (a run without its window): the folder is shown, not the file.
        files::setRunsCodeQuestion({});
        _opener.opened.clear();
        ASSERT_TRUE(test::run(files::openStoredFile(*_ref, stored("pqrstuvw", name))).ok());
        ASSERT_EQ(_opener.opened.size(), 1);
        EXPECT_EQ(_opener.opened.at(0), QUrl::fromLocalFile(QFileInfo(folder()).canonicalFilePath()));

        files::setRunsCodeQuestion(&asked::question);
        asked::times = 0;
        asked::answer = false;
        _opener.opened.clear();
        ASSERT_TRUE(test::run(files::openStoredFile(*_ref, stored("pqrstuvw", name))).ok());
        EXPECT_EQ(asked::times, 1);
        // The person is asked about the name as the server gave it. A refusal opens nothing, not
        // even the folder that is shown when no question is installed.
        EXPECT_EQ(asked::name, name);
        EXPECT_TRUE(_opener.opened.isEmpty());

        // The list is not cleared here: the refusal left it empty, so one entry means this answer
        // alone opened the file.
        asked::answer = true;
        ASSERT_TRUE(test::run(files::openStoredFile(*_ref, stored("pqrstuvw", name))).ok());
        ASSERT_EQ(_opener.opened.size(), 1);
        EXPECT_TRUE(_opener.opened.at(0).toLocalFile().endsWith(files::safeName(name)));
    }
    // Documents are opened without a question.
    asked::times = 0;
    _opener.opened.clear();
    for (const QString& name : {QString("plan.pdf"), QString("sheet.xlsx"), QString("photo.JPG"), QString("notes")})
        ASSERT_TRUE(test::run(files::openStoredFile(*_ref, stored("pqrstuvw", name))).ok());
    EXPECT_EQ(asked::times, 0);
    EXPECT_EQ(_opener.opened.size(), 4);
    // The question is not part of the fixture and would stay installed for later tests.
    files::setRunsCodeQuestion({});
}

TEST_F(StoredFiles, ALongNameIsShortenedToTheFileSystemsLimitKeepingItsExtension)
{
    _server.on("GET", "/api/files/f1", test::Reply::raw("x", "application/pdf"));
    // The limit counts UTF-8 bytes, not characters: 200 letters of two bytes make 400, and so do
    // 100 emoji of four. The eight characters of the id and the dash take nine of the 255 bytes.
    for (const QString& name : {QString(300, 'a') + ".pdf", QString(200, QChar(0xE9)) + ".docx",
                                QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100) + ".txt"}) {
        _opener.opened.clear();
        const auto out = test::run(files::openStoredFile(*_ref, stored("pqrstuvw", name)));
        ASSERT_TRUE(out.ok()) << name.left(10).toStdString();
        ASSERT_EQ(_opener.opened.size(), 1);
        const QString local = QFileInfo(_opener.opened.at(0).toLocalFile()).fileName();
        EXPECT_LE(local.toUtf8().size(), 255);
        EXPECT_TRUE(local.startsWith("pqrstuvw-"));
        EXPECT_EQ(local.section('.', -1), name.section('.', -1));
        EXPECT_TRUE(QFileInfo::exists(_opener.opened.at(0).toLocalFile()));
    }
}

TEST(FileNames, FitByWholeCharactersKeepingAShortExtension)
{
    // Limits are in UTF-8 bytes. "abcdef.pdf" at 8 keeps ".pdf" and has 4 bytes left for "abcd".
    // Three two-byte letters with ".txt" at 9 have 5 left, room for two whole letters, so the
    // result is 8 bytes long. At 7 the extension is given up and the name is cut from its end: 6
    // bytes of letters and the dot.
    const struct {
        QString name;
        int limit;
        QString fitted;
    } cases[] = {
        {"report.pdf", 255, "report.pdf"},
        {"abcdef.pdf", 8, "abcd.pdf"},
        {QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9.txt"), 9, QString::fromUtf8("\xC3\xA9\xC3\xA9.txt")},
        {QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9.txt"), 8, QString::fromUtf8("\xC3\xA9\xC3\xA9.txt")},
        {QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9.txt"), 7, QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9.")},
        {QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80.sh"), 8, QString::fromUtf8("\xF0\x9F\x98\x80.sh")},
        {QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80.sh"), 6,
         QString::fromUtf8("\xF0\x9F\x98\x80")},               // too small for both
        {"name.averyveryverylongextension", 10, "name.avery"}, // not an extension: cut like the rest
        {"", 10, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::fitName(c.name, c.limit), c.fitted) << c.name.toStdString() << " " << c.limit;
        EXPECT_LE(files::fitName(c.name, c.limit).toUtf8().size(), c.limit);
    }
}

TEST_F(StoredFiles, CopiesOlderThanADayAreRemovedAtStart)
{
    // The function takes the name without the user id. The files are put there directly, so this
    // test needs no download.
    const QString dir = files::privateTempFolder("velmo-files");
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    for (const QString& name : {QString("old.pdf"), QString("fresh.pdf"), QString(".hidden-old")}) {
        QFile f(QDir(dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush(); // else the write at closing would make it new again
        if (name != "fresh.pdf") {
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    files::removeOldCopies();
    // Hidden entries are listed too, otherwise a leftover ".hidden-old" would go unnoticed.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"fresh.pdf"});
}

TEST(Pictures, OnlyAFileThatDecodesIsAPicture)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("me.png");
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(png));
    const QString fake = dir.filePath("fake.png");
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    const QString cut = dir.filePath("cut.png");
    {
        QFile in(png);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes keep a valid
        // header with the size but no complete picture data. A check that reads just the header
        // would accept this file.
        f.write(in.readAll().left(40));
    }
    const QString empty = dir.filePath("empty.jpg");
    // Opening for writing creates the file, and the temporary object closes it at once, leaving
    // zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_TRUE(files::isPicture(png));
    EXPECT_FALSE(files::isPicture(fake));
    EXPECT_FALSE(files::isPicture(cut));
    EXPECT_FALSE(files::isPicture(empty));
    EXPECT_FALSE(files::isPicture(dir.filePath("missing.png")));
}

} // namespace

#include "files_test.moc"
#include "kit/wide.h"
