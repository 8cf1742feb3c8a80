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
        pubsetbuf(m_buffer.data(), std::streamsize(m_buffer.size()));
    }

protected:
    int_type underflow() override
    {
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
}

PictureTableLoader::~PictureTableLoader() { cancel(); }

void PictureTableLoader::start(const std::string& path, std::function<void(PictureTable&)> done)
{
    cancel();
    m_running = true;
    const uint64_t generation = ++m_generation;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancelled;
    m_thread = std::thread([this, path, done, generation, cancelled] {
        auto table = std::make_shared<PictureTable>();
        {
            CancellableFile file(cancelled);
            if (file.open(path, std::ios::in | std::ios::binary)) {
                std::istream in(&file);
                table->build(in);
            }
        }
        if (cancelled->load())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, done, generation, table] {
                if (generation != m_generation)
                    return;
                if (m_thread.joinable())
                    m_thread.join();
                m_running = false;
                done(*table);
            },
            Qt::QueuedConnection);
    });
}

void PictureTableLoader::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_generation++;
    m_running = false;
}
