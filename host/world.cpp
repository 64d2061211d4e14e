/*
 * Passes each request of the host program on to one simulated world, whose types stay out of the
 * header behind a private struct. Values of the PLC, the server and the station go straight to the
 * simulated plant, while calls, faults, texts and reports go to the component that keeps them. The
 * control works on the same world through server(), kit() and errors(), so what is set here is
 * what it finds. The methods keep no state of their own.
 */
#include "host/world.h"

#include "sim/plc_store.h"
#include "sim/sim_world.h"
#include "sim/text_file.h"

namespace kw {

struct World::Impl {
  SimWorld sim;
};

World::World() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares it.
World::~World() = default;

IVariableServer& World::server() { return impl_->sim.server(); }
ILanguageKit& World::kit() { return impl_->sim.kit(); }
IErrorMessageFactory& World::errors() { return impl_->sim.errors(); }

Variant World::plc(const String& name) const { return impl_->sim.plant().plc.get(name); }
void World::setPlc(const String& name, const Variant& value) { impl_->sim.plant().plc.set(name, value); }
void World::setPlcStore(std::shared_ptr<PlcStore> store) { impl_->sim.server().setPlcStore(std::move(store)); }
Variant World::serverVariable(const String& name) const { return impl_->sim.plant().server.get(name); }
void World::setServerVariable(const String& name, const Variant& value) { impl_->sim.plant().server.set(name, value); }
std::int32_t World::stationStatus() const { return impl_->sim.plant().stationStatus; }
void World::setStationStatus(std::int32_t status) { impl_->sim.plant().stationStatus = status; }

// An absent variable makes the fault cover the whole operation. An empty name still counts as a
// variable and takes the first branch.
void World::fail(scenario::Op op, const std::optional<String>& variable, std::optional<std::int64_t> count) {
  if (variable)
    impl_->sim.fail(op, *variable, count);
  else
    impl_->sim.fail(op, count);
}

void World::heal(scenario::Op op, const std::optional<String>& variable) {
  if (variable)
    impl_->sim.calls().faults().heal(op, *variable);
  else
    impl_->sim.heal(op);
}

bool World::failing(scenario::Op op) const { return impl_->sim.calls().faults().failing(op); }

std::int64_t World::calls(scenario::Op op, const std::optional<String>& variable) const {
  const CallLog& log = impl_->sim.calls().log();
  return variable ? log.calls(op, *variable) : log.calls(op);
}

void World::resetCounts() { impl_->sim.resetCounts(); }

void World::setText(std::int32_t language, const String& key, const String& text) {
  impl_->sim.kit().setText(language, key, text);
}

bool World::loadTexts(const std::string& path, std::string& reason) {
  // Loaded into a database of its own first, so that a file that fails to load leaves the kit's
  // texts unchanged.
  TextDatabase loaded;
  if (auto error = loadTextDatabaseFile(path, loaded)) {
    // One line that names the file: "texts.txt: is a folder", "texts.txt: line 3: ...".
    reason = path + ": " + error->message();
    return false;
  }
  // The file's texts go over the embedded ones, so a file may hold only what it changes.
  impl_->sim.kit().texts().merge(loaded);
  return true;
}

String World::text(const String& key) const { return impl_->sim.kit().text(key); }
std::vector<std::int32_t> World::languages() const { return impl_->sim.kit().texts().languages(); }
std::int32_t World::language() const { return impl_->sim.kit().language(); }
void World::switchLanguage(std::int32_t language) { impl_->sim.setLanguage(language); }

void World::notify(const String& name) { impl_->sim.notify(name); }

std::int64_t World::reports() const { return impl_->sim.errors().reportCount(); }

std::vector<World::Report> World::reportsSince(std::int64_t count) const {
  const SimErrorMessages& errors = impl_->sim.errors();
  const auto& kept = errors.reports();
  // count is a total the caller saw earlier, not an index into kept, which may have lost its
  // oldest reports.
  const std::int64_t newer = errors.reportCount() - count;
  std::vector<Report> out;
  // Also keeps a negative difference from becoming a huge number in the casts below.
  if (newer <= 0) return out;
  // With 50 reports made, 20 kept and a count of 45, newer is 5 and the copy starts at 15. With a
  // count of 10, newer is 40, more than are kept, so it starts at 0.
  auto from = kept.size() > static_cast<std::size_t>(newer) ? kept.size() - static_cast<std::size_t>(newer) : 0;
  for (auto i = from; i < kept.size(); ++i)
    out.push_back(Report{kept[i].number, kept[i].description, kept[i].source, kept[i].reportText});
  return out;
}

std::optional<World::Report> World::lastReport() const {
  auto r = impl_->sim.errors().lastReport();
  if (!r) return std::nullopt;
  return Report{r->number, r->description, r->source, r->reportText};
}

std::vector<World::ReportLine> World::reportLines() const {
  std::vector<ReportLine> out;
  // Filled by position: reportText goes into location. Both texts are Strings, so a swapped order
  // would still compile.
  for (const auto& g : impl_->sim.errors().groups()) out.push_back(ReportLine{g.number, g.reportText, g.description, g.count});
  return out;
}

void World::setTrace(std::function<void(const std::string&)> sink) { impl_->sim.setTrace(std::move(sink)); }

}  // namespace kw
