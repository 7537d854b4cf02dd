/*
 * Opens a stored file through kit::attempt, using a detached ref so that the work does not hang on
 * the tapped screen.
 */
#include "pieces/open_file.h"

#include "core/files.h"
#include "platform/state/state.h"
#include "kit/toast.h"
#include "scaffold/rebuilding.h"

namespace pieces {
using namespace core;
using namespace kit;
using pieces::openFile;

QCoro::Task<> openFile(QWidget* context, api::models::StoredFile file)
{
    const QPointer<QWidget> at(context);
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!at || !ref)
        co_return;
    const api::models::StoredFile chosen = file;
    // Holds ref and file by value, so neither depends on the caller.
    kit::Action open = [ref, chosen]() -> QCoro::Task<> { co_await files::openStoredFile(*ref, chosen); };
    co_await kit::attempt(at, open);
}

} // namespace pieces
