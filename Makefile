# The two set-up commands are `make play` and `make test`; everything else is
# for developers. Every target first installs whatever Debian packages are
# missing (scripts/install-deps.sh), then configures and builds in parallel.

JOBS ?= $(shell nproc)
# Every nested build (the fuzz targets, the benchmarks, the shots) takes as
# many jobs as the outer one.
export JOBS
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)
# Debian's python3 has PIL; another python on the PATH may not.
PIL_PYTHON := $(shell [ -x /usr/bin/python3 ] && echo /usr/bin/python3 || echo python3)

.PHONY: all deps build build-asan build-fuzz play test check test-fast bench content \
	content-check fuzz shots readme-picture golden format clean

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

# On a terminal Ninja keeps to one status line; elsewhere (CI, a log) it
# prints only what the compiler says, not a line per step, and nothing when
# the tree is up to date.
define compile
	@if [ -t 1 ]; then cmake --build --preset $(1) -j $(JOBS) $(2); \
	else out="$$(cmake --build --preset $(1) -j $(JOBS) $(2) -- --quiet 2>&1)"; status=$$?; \
	  [ -z "$$out" ] || printf '%s\n' "$$out" | grep -v -x 'ninja: no work to do.' || true; \
	  exit $$status; fi
endef

build: deps
	$(call configure,build,default)
	$(call compile,default)

build-asan: deps
	$(call configure,build-asan,asan)
	$(call compile,asan)

# The libFuzzer targets with clang; Fuzz.Smoke in the suite runs them.
build-fuzz: deps
	@bash scripts/fuzz.sh build

# Options for the game: make play ARGS="--level 3" (see build/lumarelle --help).
ARGS ?=

# The game alone first: the tests and benchmarks wait for `make build`.
play: deps
	$(call configure,build,default)
	$(call compile,default,--target lumarelle)
	@bash scripts/play.sh $(ARGS)

# Everything CI runs: the whole suite on the optimised build (with the fuzz
# smoke run), then again under the sanitizers. One line per suite, the whole
# output of whatever fails, and "N passed, N failed" last.
test: build build-asan build-fuzz
	@python3 scripts/suite.py --jobs $(JOBS) build build-asan:no-asan

# The everyday loop: the optimised build and its suite, without the fuzz
# build and the sanitizer tree.
check: build
	@python3 scripts/suite.py --jobs $(JOBS) build:fuzz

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

# Renews the README's picture (docs/pictures/walkthrough.png) from the shots;
# takes them first only when there are none, so run `make shots` for new ones.
readme-picture:
	@[ -d build/shots/steps ] || $(MAKE) shots
	@$(PIL_PYTHON) scripts/readme-picture.py

# Renews the reference pictures of the golden test (tests/golden/pictures/)
# after a change to the look that is meant; commit them with it.
golden: build
	@$(PIL_PYTHON) tests/golden/golden.py --binary build/lumarelle --content content \
	  --work build/golden --jobs $(JOBS) --renew

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-asan build-fuzz
