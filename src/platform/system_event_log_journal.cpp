// systemd's journal, for a relay whose standard error the journal reads (a service).
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <sys/stat.h>
#include <sys/uio.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/journal_entry.h"
#include "platform/system_event_log.h"

namespace orvo {
namespace {

// systemd names the stream it connected to a service's output in JOURNAL_STREAM
// ("device:inode", in decimal). Standard error that went elsewhere since, such as a shell's
// redirection in the unit, no longer matches.
bool standardErrorIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (stream == nullptr || std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat status {};
    return ::fstat(STDERR_FILENO, &status) == 0 && status.st_dev == device &&
           status.st_ino == inode;
}

class JournalSink final : public TechnicianEventSink {
  public:
    bool replacesStandardError() const override { return true; }

    bool report(const TechnicianEvent& event) override {
        const std::vector<std::string> entry = journalEntry(event);
        std::vector<iovec> fields;
        fields.reserve(entry.size());
        for (const std::string& field : entry)
            fields.push_back({const_cast<char*>(field.data()), field.size()});
        return sd_journal_sendv(fields.data(), int(fields.size())) == 0;
    }
};

}  // namespace

std::shared_ptr<TechnicianEventSink> systemEventLog() {
    if (!standardErrorIsJournal()) return nullptr;
    return std::make_shared<JournalSink>();
}

}  // namespace orvo
