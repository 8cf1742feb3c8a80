/*
 * Builds a PictureTable from a file on a worker thread and hands it to a callback on the owner's
 * thread. start cancels any earlier build, tags the new one with a fresh generation and reads the
 * file through CancellableFile. When the build ends uncancelled, built(generation) is queued to
 * take, which drops stale generations, joins the thread and runs the callback. cancel raises the
 * shared flag so the next buffer refill reports end of file, then joins and bumps the generation
 * so an already queued built is ignored.
 */
#include "app/PictureTableLoader.h"

#include <fstream>
#include <vector>

namespace {

// A file read in large blocks that ends early once cancelled.
class CancellableFile : public std::filebuf {
public:
    explicit CancellableFile(std::shared_ptr<std::atomic<bool>> cancel)
        : m_cancel(std::move(cancel))
        , m_buffer(1 << 20)
    {
        // The 1 MiB member buffer is handed over before the file is opened; being a member, it
        // lives as long as the filebuf that reads into it.
        pubsetbuf(m_buffer.data(), std::streamsize(m_buffer.size()));
    }

protected:
    int_type underflow() override
    {
        // Once cancelled, the build sees end of file at its next refill, so it stops within one
        // buffer's worth of reading.
        return m_cancel->load() ? traits_type::eof() : std::filebuf::underflow();
    }

private:
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::vector<char> m_buffer;
};

} // namespace

PictureTableLoader::PictureTableLoader(QObject* parent)
    : QObject(parent)
{
    // Queued, so take runs on the loader's own thread, and a thread is never asked to join itself.
    connect(this, &PictureTableLoader::built, this, &PictureTableLoader::take, Qt::QueuedConnection);
}

PictureTableLoader::~PictureTableLoader() { cancel(); }

void PictureTableLoader::start(const std::string& path, std::function<void(PictureTable&)> done)
{
    cancel();
    m_running = true;
    m_done = std::move(done);
    m_table = std::make_shared<PictureTable>();
    // Each start or cancel bumps the generation, so a built signal already in the queue for an
    // older build no longer matches in take.
    const uint64_t generation = ++m_generation;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancelled;
    // The thread writes only the table; it is read after the join.
    std::shared_ptr<PictureTable> table = m_table;
    // The thread holds its own reference to the table, which keeps it alive until the thread ends
    // even if m_table is reset meanwhile.
    m_thread = std::thread([this, path, generation, cancelled, table] {
        {
            // The inner scope closes the file before built is emitted.
            CancellableFile file(cancelled);
            if (file.open(path, std::ios::in | std::ios::binary)) {
                std::istream in(&file);
                table->build(in);
            }
        }
        if (!cancelled->load())
            emit built(generation);
    });
}

void PictureTableLoader::take(quint64 generation)
{
    if (generation != m_generation)
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
    // Table and callback are moved out first, so done may call start again without its new table
    // and callback being overwritten here.
    auto table = std::move(m_table);
    auto done = std::move(m_done);
    if (table && done)
        done(*table);
}

void PictureTableLoader::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_generation++;
    m_running = false;
    m_table.reset();
}
