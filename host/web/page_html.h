#pragma once
// The bench's page: HTML with its script and style, compiled in from page.html.
namespace kw::web {
const char* pageHtml();
}
