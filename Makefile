# The two commands of the README: `make run` builds and starts the program, `make test` builds
# and runs every test. Both first install what the machine lacks.
BUILD ?= build/release

.PHONY: run test build deps

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVINOR_TESTS=OFF -DKALVINOR_BENCH=OFF >/dev/null
	@cmake --build $(BUILD) --target kalvinor

run: build
	@$(BUILD)/kalvinor

test: deps
	@bash scripts/run-tests.sh
