# The two set-up commands are `make play` and `make test`; everything else is
# for developers. Every target first installs whatever Debian packages are
# missing (scripts/install-deps.sh), then configures and builds in parallel.

JOBS ?= $(shell nproc)
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: all deps build build-asan play test test-fast bench content content-check fuzz shots format clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

build-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

play: build
	@bash scripts/play.sh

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
