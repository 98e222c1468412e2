#include "client/framework/CAmr.h"

#include "common/util/FsOperations.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

namespace {

class AmrCodec : public CAmr {
public:
    ~AmrCodec() override
    {
        if (m_encoder)
            Encoder_Interface_exit(m_encoder);
        if (m_decoder)
            Decoder_Interface_exit(m_decoder);
    }

    bool init() override
    {
        if (!m_encoder)
            m_encoder = Encoder_Interface_init(0);
        if (!m_decoder)
            m_decoder = Decoder_Interface_init();
        return ready();
    }

    void setAudioFolder(const char* folder) override
    {
        m_folder = folder ? folder : "";
        if (!m_folder.empty() && !OHelper::fs::exists(m_folder))
            OHelper::fs::create_directories(m_folder);
    }

    bool ready() const override { return m_encoder && m_decoder; }
    std::string audioFolder() const override { return m_folder; }

private:
    void* m_encoder = nullptr;
    void* m_decoder = nullptr;
    std::string m_folder;
};

} // namespace

CAmr::~CAmr() = default;

CAmr* createCAmr()
{
    static AmrCodec codec;
    return &codec;
}
