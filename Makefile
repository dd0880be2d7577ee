# The two set-up commands are `make play` and `make test`; everything else is
# for developers. Every target first installs whatever Debian packages are
# missing (scripts/install-deps.sh), then configures and builds in parallel.

JOBS ?= $(shell nproc)
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: all deps build build-asan play test test-fast bench content content-check fuzz shots format clean

all: build

deps:
	@bash scripts/install-deps.sh

# Both presets build with Ninja (one status line, not a line per directory)
# and treat warnings as errors, so the tree stays clean. A tree configured
# earlier with another generator is configured afresh.
define configure
	@if [ -f $(1)/CMakeCache.txt ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$$' $(1)/CMakeCache.txt; then \
	  rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; fi
	@cmake --preset $(2) >/dev/null
endef

build: deps
	$(call configure,build,default)
	@cmake --build --preset default -j $(JOBS)

build-asan: deps
	$(call configure,build-asan,asan)
	@cmake --build --preset asan -j $(JOBS)

# Options for the game: make play ARGS="--level 3" (see build/lumarelle --help).
ARGS ?=

play: build
	@bash scripts/play.sh $(ARGS)

# The whole suite on the optimised build, then again under the sanitizers.
test: build build-asan
	cd build && ctest $(CTEST_FLAGS)
	cd build-asan && ctest $(CTEST_FLAGS) -LE no-asan

test-fast: build
	cd build && ctest $(CTEST_FLAGS)

bench: build
	@bash scripts/bench.sh

content:
	@bash tools/content/install-tools.sh
	@python3 tools/content/generate.py content

content-check: build
	@python3 tools/content/check.py --binary build/lumarelle --content content

fuzz: deps
	@bash scripts/fuzz.sh long

shots: build
	@bash scripts/shots.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-asan build-fuzz
