// A stand-in for a libcurl older than 7.68: every function the game calls but
// curl_multi_poll and curl_multi_wakeup. The game must refuse it before
// calling anything in it, so each function here only fails.
extern "C" {
int curl_global_init(long) {
  return 2;
}
void* curl_easy_init() {
  return nullptr;
}
void curl_easy_cleanup(void*) {}
int curl_easy_setopt(void*, int, ...) {
  return 2;
}
int curl_easy_getinfo(void*, int, ...) {
  return 2;
}
const char* curl_easy_strerror(int) {
  return "old";
}
void* curl_multi_init() {
  return nullptr;
}
int curl_multi_cleanup(void*) {
  return 1;
}
int curl_multi_setopt(void*, int, ...) {
  return 1;
}
int curl_multi_add_handle(void*, void*) {
  return 1;
}
int curl_multi_remove_handle(void*, void*) {
  return 1;
}
int curl_multi_perform(void*, int*) {
  return 1;
}
void* curl_multi_info_read(void*, int*) {
  return nullptr;
}
}
