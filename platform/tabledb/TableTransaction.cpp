/*
 * Ties a BEGIN IMMEDIATE to the object's life: commit ends it, and the destructor rolls back
 * anything not committed.
 */
#include "TableTransaction.h"

namespace ktabledb {

TableTransaction::TableTransaction(TableFile& file) : file_(file), started_(file.execute("BEGIN IMMEDIATE")) {
    open_ = started_.ok;
}

TableTransaction::~TableTransaction() {
    if (open_)
        file_.execute("ROLLBACK");
}

TableResult TableTransaction::commit() {
    if (!open_)
        return TableResult::failure("no transaction to commit");
    TableResult r = file_.execute("COMMIT");
    // Only a successful COMMIT closes it; after a failed one the destructor still rolls back.
    if (r)
        open_ = false;
    return r;
}

} // namespace ktabledb
