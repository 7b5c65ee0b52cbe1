#pragma once
// One write transaction on a TableFile: everything done between its start and commit()
// lands together, and nothing of it lands when the object goes without a commit.
#include "TableFile.h"
#include "TableResult.h"

namespace ktabledb {

class TableTransaction {
public:
    // Starts the transaction and takes the file's write lock at once.
    explicit TableTransaction(TableFile& file);
    ~TableTransaction();
    TableTransaction(const TableTransaction&) = delete;
    TableTransaction& operator=(const TableTransaction&) = delete;

    // Whether the transaction could be started, and why not.
    const TableResult& started() const { return started_; }
    TableResult commit();

private:
    TableFile& file_;
    TableResult started_;
    bool open_ = false;
};

} // namespace ktabledb
