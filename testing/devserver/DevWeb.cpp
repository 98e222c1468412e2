/*
 * Serves two HTML pages, an administration page and a creation form, from GET and POST requests.
 * answer routes by method and path to access or create; both decode the fields and check the uid
 * and token before anything else, since no session is kept between requests. The pages therefore
 * carry the token and uid onward, in the link and in the form's hidden fields. Texts from users
 * pass through Escape on their way into HTML, and through Encode in a URL.
 */
#include "testing/devserver/DevWeb.h"

#include "testing/devserver/DevCms.h"
#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevOrg.h"
#include "testing/devserver/DevOrgs.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace devserver {

using ovtest::HttpReply;
using ovtest::RecordedRequest;

namespace {

// The longest organisation name, in characters.
constexpr size_t kMaxNameChars = 40;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// application/x-www-form-urlencoded and query strings alike: '+' is a space.
std::string Decode(const std::string& text)
{
    // A '%' without two hexadecimal digits after it is kept as it is, so "100%" comes through
    // unchanged.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. Each escape yields one byte, so a UTF-8
            // character is put together from several.
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Encode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned because isalnum is undefined for negative values and the shift
    // must give an index from 0 to 15. The byte 0xE7 becomes "%E7".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The text is split at '&' and '=' before it is decoded, so escaped separators survive inside a
// value: "name=A%26B&uid=7" gives the name "A&B". Of a repeated field the first value counts,
// because emplace does not overwrite.
std::map<std::string, std::string> Fields(const std::string& text)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t eq = pair.find('=');
        // Without a '=' the whole pair is the name and the value is empty; empty pairs, as in
        // "a=1&&b=2", are skipped.
        if (!pair.empty())
            fields.emplace(Decode(pair.substr(0, eq)), eq == std::string::npos ? "" : Decode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

// A missing field and an empty one look the same to callers.
std::string Field(const std::map<std::string, std::string>& fields, const char* name)
{
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// Both kinds of quote are replaced as well, so the result fits inside attribute values and not
// just between tags.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Continuation bytes (10xxxxxx) are left out, so each character counts once through its first
// byte: "组织" is 6 bytes and 2 characters.
size_t Utf8Chars(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Stricter than ToUid: a single character other than a digit refuses the whole text. Ten digits
// are enough for the largest 32-bit number, and 0 means refused, which callers test for.
uint32_t Uid(const std::string& text)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    return value > UINT32_MAX ? 0 : static_cast<uint32_t>(value);
}

// The title is escaped here, but the body is inserted as HTML, so whoever builds it must escape
// the texts in it.
HttpReply Page(int status, const std::string& title, const std::string& body)
{
    HttpReply reply = HttpReply::make(
        status, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
                    "</title><style>"
                    "body{margin:0;font-family:'WenQuanYi Micro Hei',sans-serif;font-size:14px;color:#333}"
                    "h1{margin:0;background:#2888e2;color:#fff;padding:16px 24px;font-size:18px;font-weight:normal}"
                    "main{padding:8px 24px}h2{font-size:16px;margin:16px 0 8px}"
                    "input[type=text]{width:320px;padding:6px;border:1px solid #c8c8c8}"
                    "button{margin-left:8px;padding:6px 20px;background:#2888e2;color:#fff;border:0}"
                    ".error{color:#d9363e}.note{color:#2f9e44}"
                    "li{line-height:24px}</style></head><body><h1>" +
                    Escape(title) + "</h1><main>" + body + "</main></body></html>");
    reply.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    // The pages carry the user's token and the current members, so the browser is told not to keep
    // a copy.
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

HttpReply Expired()
{
    return Page(403, "组织", "<p class=\"error\">登录信息已失效，请关闭窗口，重新登录后再打开。</p>");
}

} // namespace

DevWeb::DevWeb(DevDirectory& users, DevOrgs& orgs, DevCms& cms) : m_users(users), m_orgs(orgs), m_cms(cms) {}

// Method and path must both match: a GET of the create address gets the 404 page, like an unknown
// path.
HttpReply DevWeb::answer(const RecordedRequest& request)
{
    const size_t mark = request.target.find('?');
    const std::string path = request.target.substr(0, mark);
    const std::string query = mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
    if (request.method == "GET" && path == "/ent/index/access")
        return access(query);
    if (request.method == "POST" && path == "/ent/index/create")
        return create(request.body);
    return Page(404, "组织", "<p class=\"error\">没有这个页面。</p>");
}

HttpReply DevWeb::access(const std::string& query)
{
    const auto fields = Fields(query);
    const uint32_t uid = Uid(Field(fields, "uid"));
    const std::string token = Field(fields, "token");
    // Uid gives 0 for a missing or malformed number, so such a request ends here without a token
    // lookup.
    if (uid == 0 || !m_users.tokenValid(uid, token))
        return Expired();
    if (Field(fields, "act") == "cjzz")
        return Page(200, "创建组织", createForm(uid, token, std::string(), std::string()));
    return Page(200, "管理组织", adminPage(uid, token, std::string()));
}

HttpReply DevWeb::create(const std::string& form)
{
    const auto fields = Fields(form);
    const uint32_t uid = Uid(Field(fields, "uid"));
    const std::string token = Field(fields, "token");
    if (uid == 0 || !m_users.tokenValid(uid, token))
        return Expired();
    // Trimming comes first, so a name of blanks counts as empty and outer blanks do not use up the
    // length limit.
    const std::string name = Trimmed(Field(fields, "name"));
    std::string error;
    if (name.empty())
        error = "请填写组织名称。";
    else if (Utf8Chars(name) > kMaxNameChars)
        error = "组织名称最多" + std::to_string(kMaxNameChars) + "个字。";
    // A refused name is an ordinary page with status 200: the form comes back with the message and
    // the trimmed name, so the user can correct it.
    if (!error.empty())
        return Page(200, "创建组织", createForm(uid, token, error, name));
    // When founding fails, the reply is the same 403 page as for a refused token.
    if (!m_cms.foundOrg(uid, name))
        return Expired();
    return Page(200, "管理组织", adminPage(uid, token, "组织“" + name + "”已创建，您是它的管理员。"));
}

// The note is plain text and is escaped here; an empty one leaves the paragraph out.
std::string DevWeb::adminPage(uint32_t uid, const std::string& token, const std::string& note) const
{
    std::string body;
    if (!note.empty())
        body += "<p class=\"note\" id=\"note\">" + Escape(note) + "</p>";
    const std::vector<DevOrg*> orgs = m_orgs.of(uid);
    if (orgs.empty())
        body += "<p>您还没有加入任何组织。</p>";
    for (const DevOrg* org : orgs) {
        const std::vector<uint32_t> members = org->memberUids();
        body += "<h2>" + Escape(org->name()) + "</h2><p>" + std::to_string(members.size()) + "名成员" +
                (org->isAdmin(uid) ? "，您是管理员" : "") + "</p><ul>";
        for (uint32_t member : members)
            body += "<li>" + Escape(m_users.nameOf(member)) + (org->isAdmin(member) ? "（管理员）" : "") + "</li>";
        body += "</ul>";
    }
    // The token is percent-encoded for the URL, and "&amp;" is how HTML writes the '&' between the
    // query fields.
    body += "<p><a id=\"create\" href=\"/ent/index/access?token=" + Encode(token) + "&amp;uid=" +
            std::to_string(uid) + "&amp;act=cjzz\">创建新的组织</a></p>";
    return body;
}

std::string DevWeb::createForm(uint32_t uid, const std::string& token, const std::string& error,
                               const std::string& name) const
{
    std::string body = "<p>创建组织后，您就是它的管理员，可以邀请同事加入。</p>";
    if (!error.empty())
        body += "<p class=\"error\" id=\"error\">" + Escape(error) + "</p>";
    // The browser's maxlength is only a convenience; create checks the length again on what is
    // posted.
    body += "<form method=\"post\" action=\"/ent/index/create\">"
            "<input type=\"hidden\" name=\"token\" value=\"" +
            Escape(token) + "\"><input type=\"hidden\" name=\"uid\" value=\"" + std::to_string(uid) +
            "\"><label>组织名称 <input type=\"text\" id=\"name\" name=\"name\" maxlength=\"" +
            std::to_string(kMaxNameChars) + "\" value=\"" + Escape(name) +
            "\" autofocus></label><button type=\"submit\" id=\"submit\">创建</button></form>";
    return body;
}

} // namespace devserver
