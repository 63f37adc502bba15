/*
 * Passes the browser backend's calls to JavaScript on the page and brings the answers back as
 * plain numbers. Each public function wraps one EM_JS body, where a pointer arrives as a byte
 * address in the program's memory. The page therefore works directly on the caller's input slots,
 * pixels and record.
 */
#include "web_page.h"

#include <emscripten/emscripten.h>

// Module.pelora is set up by pelora_pre.js, Module.peloraPage by page.js,
// before the program runs.
EM_JS(int, web_page_owns_game, (), { return Module.pelora.ownsGame ? 1 : 0; });
EM_JS(void, web_page_refuse, (), { Module.pelora.refuse(); });
EM_JS(int, web_page_has_focus, (), { return document.hasFocus() ? 1 : 0; });
EM_JS(void, web_page_take_input, (int* input), { Module.peloraPage.takeInput(input); });
EM_JS(void, web_page_put, (const void* rgba, int width, int height, double frames,
                           double step_ms_total), {
  Module.pelora.put(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                    frames, step_ms_total);
});
EM_JS(void, web_page_log, (const char* line), { console.log(UTF8ToString(line)); });
EM_JS(void, web_page_sync_saves, (), { Module.pelora.syncSaves(); });
EM_JS(int, web_page_keep_record, (void* record), {
  return Module.pelora.keepRecord(HEAPU8.subarray(record, record + 12)) ? 1 : 0;
});

bool WebPageOwnsGame() { return web_page_owns_game() != 0; }
void WebPageRefuse() { web_page_refuse(); }
bool WebPageHasFocus() { return web_page_has_focus() != 0; }
PageInput WebPageTakeInput() {
  int values[4] = {};
  web_page_take_input(values);
  // The slot order is agreed with takeInput: x, y, buttons held, buttons pressed.
  return {values[0], values[1], values[2], values[3]};
}
void WebPagePut(const std::uint8_t* rgba, int width, int height, std::int64_t frames,
                double step_ms_total) {
  // A double reaches JavaScript as an ordinary number, exact for counts up to 2^53.
  web_page_put(rgba, width, height, static_cast<double>(frames), step_ms_total);
}
void WebPageLog(const char* line) { web_page_log(line); }
void WebPageSyncSaves() { web_page_sync_saves(); }
// The page gets a view of these bytes, so what it changes there shows in the caller's record.
bool WebPageKeepRecord(std::uint8_t (&record)[12]) {
  return web_page_keep_record(record) != 0;
}
