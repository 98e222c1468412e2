#pragma once

#include "richcore/RichCoreTypes.h"
#include "richcore/rich/RichTextParser.h"

#include <set>
#include <string>

class EmoticonCache;

// The documents of the bulletin and work-item editors. A document becomes a
// stored body whose pictures and emoticons are id tags, with a head block,
// a picture list, an emoticon list and a plain-text rendering; a stored body
// becomes displayable HTML or short text again.
class RichTextParser_VKQ : public RichTextParser {
public:
    RichTextParser_VKQ(const ParseSink& sink, const std::string& downloadFolder, const EmoticonCache& table);
    ~RichTextParser_VKQ() override;

    void onImgSrc(const char* tagStart, const std::string& src) override;
    void onImgId(const char* tagStart, const std::string& value) override;
    bool paragraphMode() const override;

    // Texts of the head block of the next documents.
    void setHead(const std::string& title, const std::string& sender, const std::string& date);
    // Results in body(), text(), emoticons() and images().
    void convertDocument(const std::string& html);
    // Result in text(): text, emoticons in brackets, image tags of emoticon ids.
    void convertToText(const std::string& body);
    // Result in body(): id tags become image tags again; the head block goes.
    void restore(const std::string& body, const RichCore::TextPairs& images);

    const RichCore::TextPairs& emoticons() const { return m_emoticonList; }
    const RichCore::TextPairs& images() const { return m_imageList; }

private:
    void start(bool restoreMode);
    void finish();
    // The placeholder of a picture source; false when it is not a local file.
    bool pictureId(const std::string& source, std::string& placeholder);
    // The placeholder of an emoticon resource; false when not in the table.
    bool emoticonId(const std::string& source, std::string& placeholder);

    const EmoticonCache& m_table;
    std::string m_title;
    std::string m_sender;
    std::string m_date;
    std::set<std::string> m_listedEmoticons;
    RichCore::TextPairs m_emoticonList;
    RichCore::TextPairs m_imageList;
    bool m_restore = false;
};
