/*
 * Turns JSON text into a reply, and a request body into a value whose action can be looked up;
 * text that does not parse comes out as null, and null has the empty action.
 */
#include "testing/net/ActionScript.h"

#include <json/reader.h>

#include <memory>

namespace ovtest {

HttpReply jsonReply(const std::string& json)
{
    HttpReply reply = HttpReply::make(200, json);
    reply.headers.emplace_back("Content-Type", "application/json");
    return reply;
}

Json::Value parseJsonBody(const std::string& body)
{
    Json::Value document;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // A failed parse may leave values in document, hence the fresh null.
    if (!reader->parse(body.data(), body.data() + body.size(), &document, &errors))
        return Json::Value();
    return document;
}

std::string envelopeAction(const Json::Value& envelope)
{
    if (!envelope.isObject())
        return std::string();
    const Json::Value& action = envelope["action"];
    return action.isString() ? action.asString() : std::string();
}

} // namespace ovtest
